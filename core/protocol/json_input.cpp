#include "core/protocol/json_input.h"

#include <boost/json/parse.hpp>
#include <boost/json/parse_options.hpp>

namespace lumaro::protocol {

JsonParseResult parseJsonLimited(std::string_view text, const JsonLimits& limits) {
  if (text.size() > limits.maxBytes) {
    return JsonParseError{"JSON document too large: " + std::to_string(text.size()) + " bytes, limit " +
                          std::to_string(limits.maxBytes)};
  }
  boost::json::parse_options options;
  options.max_depth = limits.maxDepth;
  boost::system::error_code error;
  auto value = boost::json::parse(text, error, {}, options);
  if (error) return JsonParseError{"invalid JSON: " + error.message()};
  return value;
}

}  // namespace lumaro::protocol
