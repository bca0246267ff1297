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

// parseJsonLimited for a service's answer, with one difference: a member of
// the top-level object whose value is an integer too long for 64 bits keeps
// its digits, as a string. Such a member is a revision (the protocol lets a
// service send one as a number of any size), and a double would change its
// last digits; deeper numbers are store data and are read as numbers.
JsonParseResult parseAnswerJson(std::string_view text, const JsonLimits& limits = {});

}  // namespace lumaro::protocol
