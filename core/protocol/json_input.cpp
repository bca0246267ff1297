/*
 * Reads JSON text into a tree under a size and a depth limit, and reports a refusal as a
 * JsonParseError value. Both entry points check the size first, then parse, then walk the finished
 * tree for numbers that became infinite. parseJsonLimited uses the library's own tree builder,
 * while parseAnswerJson drives the parser with AnswerEvents, which sees the digits of a number
 * before they are lost to a double.
 */
#include "core/protocol/json_input.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/parse_options.hpp>
#include <boost/json/value_stack.hpp>
#include <algorithm>
#include <cmath>
#include <optional>

namespace lumaro::protocol {
namespace {

// Numbers beyond double range parse as infinity, which JSON cannot write back.
bool allNumbersFinite(const boost::json::value& value) {
  // The recursion goes no deeper than the tree, whose depth the parser has already limited.
  // Integers and other kinds fall to the default, as they cannot be infinite.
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

// Gives none when the size is acceptable; a text of exactly maxBytes still is.
std::optional<JsonParseError> sizeError(std::string_view text, const JsonLimits& limits) {
  if (text.size() <= limits.maxBytes) return std::nullopt;
  return JsonParseError{"JSON document too large: " + std::to_string(text.size()) + " bytes, limit " +
                        std::to_string(limits.maxBytes)};
}

// A lone "-" is not an integer, and neither is "12.0" or "1e30", so numbers written that way stay
// doubles.
bool isIntegerText(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

namespace json = boost::json;

// The events of Boost.JSON's parser built into a tree, as its own parser
// does, except for the long integers described in the header.
class AnswerEvents {
 public:
  // The parser requires its handler to declare these four limits.
  static constexpr std::size_t max_object_size = json::object::max_size();
  static constexpr std::size_t max_array_size = json::array::max_size();
  static constexpr std::size_t max_key_size = json::string::max_size();
  static constexpr std::size_t max_string_size = json::string::max_size();

  bool on_document_begin(json::error_code&) {
    tree_.reset();
    return true;
  }
  bool on_document_end(json::error_code&) { return true; }
  bool on_object_begin(json::error_code&) {
    // Elements of a top-level array are at depth 1 as well; this flag tells them from members of a
    // top-level object.
    if (depth_ == 0) rootIsObject_ = true;
    ++depth_;
    return true;
  }
  bool on_object_end(std::size_t n, json::error_code&) {
    --depth_;
    // The stack holds the finished keys and values; this replaces the last n pairs with one
    // object. Arrays are closed the same way.
    tree_.push_object(n);
    return true;
  }
  bool on_array_begin(json::error_code&) {
    ++depth_;
    return true;
  }
  bool on_array_end(std::size_t n, json::error_code&) {
    --depth_;
    tree_.push_array(n);
    return true;
  }
  bool on_key_part(json::string_view s, std::size_t, json::error_code&) {
    // Parts of a long key or string gather on the stack until push_key or push_string joins them
    // with the last part.
    tree_.push_chars(s);
    return true;
  }
  bool on_key(json::string_view s, std::size_t, json::error_code&) {
    tree_.push_key(s);
    return true;
  }
  bool on_string_part(json::string_view s, std::size_t, json::error_code&) {
    tree_.push_chars(s);
    return true;
  }
  bool on_string(json::string_view s, std::size_t, json::error_code&) {
    tree_.push_string(s);
    return true;
  }
  bool on_number_part(json::string_view s, json::error_code&) {
    // A number can arrive in pieces, and the closing event then carries only the last one, so the
    // earlier ones are kept here.
    number_.append(s.data(), s.size());
    return true;
  }
  bool on_int64(std::int64_t i, json::string_view, json::error_code&) {
    // The value fits, so the digits are not needed; left in place, they would run into the next
    // number.
    number_.clear();
    tree_.push_int64(i);
    return true;
  }
  bool on_uint64(std::uint64_t u, json::string_view, json::error_code&) {
    number_.clear();
    tree_.push_uint64(u);
    return true;
  }
  bool on_double(double d, json::string_view s, json::error_code&) {
    number_.append(s.data(), s.size());
    // An integer outside the 64-bit ranges is reported as a double. In
    // {"revision":18446744073709551616} the value is one above the unsigned maximum, so its digits
    // are stored as a string; inside a nested object the depth is 2 and it stays a double. As a
    // string it also passes the check for infinite numbers, however long it is.
    if (rootIsObject_ && depth_ == 1 && isIntegerText(number_)) {
      tree_.push_string(number_);
    } else {
      tree_.push_double(d);
    }
    number_.clear();
    return true;
  }
  bool on_bool(bool b, json::error_code&) {
    tree_.push_bool(b);
    return true;
  }
  bool on_null(json::error_code&) {
    tree_.push_null();
    return true;
  }
  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }

  // Only valid once the whole document has been parsed without error.
  json::value release() { return tree_.release(); }

 private:
  json::value_stack tree_;
  // Number of objects and arrays open at the moment.
  std::size_t depth_ = 0;
  bool rootIsObject_ = false;
  std::string number_;
};

}  // namespace

JsonParseResult parseAnswerJson(std::string_view text, const JsonLimits& limits) {
  if (auto error = sizeError(text, limits)) return std::move(*error);
  json::parse_options options;
  options.max_depth = limits.maxDepth;
  try {
    json::basic_parser<AnswerEvents> parser(options);
    json::error_code error;
    // `false` says that no more text follows, so an unfinished document is an error. Parsing stops
    // after the first value, which is why leftover text, as in "{} 1", is turned into an error
    // next.
    const std::size_t used = parser.write_some(false, text.data(), text.size(), error);
    if (!error && used < text.size()) error = json::error::extra_data;
    if (error) return JsonParseError{"invalid JSON: " + error.message()};
    auto value = parser.handler().release();
    if (!allNumbersFinite(value)) return JsonParseError{"invalid JSON: a number is out of range"};
    return value;
  } catch (const std::exception& error) {
    // Exceptions thrown while the tree is built, such as a failed allocation, become an ordinary
    // refusal.
    return JsonParseError{std::string("JSON not read: ") + error.what()};
  }
}

JsonParseResult parseJsonLimited(std::string_view text, const JsonLimits& limits) {
  if (auto error = sizeError(text, limits)) return std::move(*error);
  boost::json::parse_options options;
  options.max_depth = limits.maxDepth;
  boost::system::error_code error;
  // The empty argument selects the default memory storage.
  auto value = boost::json::parse(text, error, {}, options);
  if (error) return JsonParseError{"invalid JSON: " + error.message()};
  if (!allNumbersFinite(value)) return JsonParseError{"invalid JSON: a number is out of range"};
  return value;
}

}  // namespace lumaro::protocol
