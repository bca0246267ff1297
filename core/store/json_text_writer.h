// Compact JSON text written straight from typed data, without building a
// JSON tree first. Large outputs can be handed on in pieces as they grow.
#pragma once

#include <boost/json/fwd.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lumaro::store {

class JsonTextWriter {
 public:
  using Sink = std::function<void(std::string_view)>;

  // Appends to `out`. With a sink, `out` is handed to it and emptied whenever
  // it holds `chunkSize` bytes or more, and by finish().
  explicit JsonTextWriter(std::string& out, Sink sink = {}, std::size_t chunkSize = std::size_t{1} << 20);

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  void key(std::string_view name);
  void string(std::string_view text);
  void integer(std::int64_t number);
  void number(double number);  // non-finite numbers are written as null
  void boolean(bool flag);
  void null();
  void value(const boost::json::value& value);

  void finish();

 private:
  void beforeValue();
  void appendEscaped(std::string_view text);
  void maybeFlush();

  std::string& out_;
  Sink sink_;
  std::size_t chunkSize_;
  bool needComma_ = false;
};

// The compact text of a JSON tree, numbers as this writer writes them (the
// shortest decimal that reads back, -0 as 0): every JSON the programs write
// goes through here, so that one number is always written one way.
std::string jsonText(const boost::json::value& value);

}  // namespace lumaro::store
