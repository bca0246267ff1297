#include "core/protocol/json_input.h"

#include <boost/json/parse.hpp>
#include <boost/json/parse_options.hpp>
#include <cmath>

namespace lumaro::protocol {
namespace {

// Numbers beyond double range parse as infinity, which JSON cannot write back.
bool allNumbersFinite(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::double_:
      return std::isfinite(value.get_double());
    case boost::json::kind::array:
      for (const auto& element : value.get_array()) {
        if (!allNumbersFinite(element)) return false;
      }
      return true;
    case boost::json::kind::object:
      for (const auto& member : value.get_object()) {
        if (!allNumbersFinite(member.value())) return false;
      }
      return true;
    default:
      return true;
  }
}

}  // namespace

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
  if (!allNumbersFinite(value)) return JsonParseError{"invalid JSON: a number is out of range"};
  return value;
}

}  // namespace lumaro::protocol
