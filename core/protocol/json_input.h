// Parsing JSON that comes from outside (files, the service, other programs)
// with limits, so that hostile input ends in a clear error instead of a crash.
#pragma once

#include <boost/json/value.hpp>
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace lumaro::protocol {

struct JsonLimits {
  std::size_t maxBytes = std::size_t{1} << 30;  // 1 GiB
  std::size_t maxDepth = 64;
};

struct JsonParseError {
  std::string message;  // why the text was refused (English, for logs and tools)
};

using JsonParseResult = std::variant<boost::json::value, JsonParseError>;

// Accepts standard JSON only: no comments, no trailing commas, no NaN/Infinity.
JsonParseResult parseJsonLimited(std::string_view text, const JsonLimits& limits = {});

}  // namespace lumaro::protocol
