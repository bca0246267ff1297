// The same calls as JsonTextWriter, building a JSON value instead of text, so
// that one description of a value's member order serves both.
#pragma once

#include <boost/json/storage_ptr.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::store {

class JsonValueBuilder {
 public:
  explicit JsonValueBuilder(boost::json::storage_ptr storage = {});

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  void key(std::string_view name);
  void string(std::string_view text);
  void integer(std::int64_t number);
  void number(double number);  // non-finite numbers become null, as in text
  void boolean(bool flag);
  void null();
  void value(const boost::json::value& value);

  // The finished value; the builder is empty afterwards.
  boost::json::value release();

 private:
  void put(boost::json::value value);

  boost::json::storage_ptr storage_;
  std::vector<boost::json::value> open_;  // containers being filled, innermost last
  std::vector<std::string> keys_;         // the pending key of each open object
  boost::json::value result_;
};

}  // namespace lumaro::store
