#include "core/store/json_text_writer.h"

#include <boost/json/value.hpp>
#include <charconv>
#include <cmath>

#include "core/store/number_text.h"

namespace lumaro::store {

JsonTextWriter::JsonTextWriter(std::string& out, Sink sink, std::size_t chunkSize)
    : out_(out), sink_(std::move(sink)), chunkSize_(chunkSize) {}

void JsonTextWriter::beforeValue() {
  if (needComma_) out_ += ',';
  needComma_ = true;
}

void JsonTextWriter::maybeFlush() {
  if (sink_ && out_.size() >= chunkSize_) {
    sink_(out_);
    out_.clear();
  }
}

void JsonTextWriter::beginObject() {
  beforeValue();
  out_ += '{';
  needComma_ = false;
}

void JsonTextWriter::endObject() {
  out_ += '}';
  needComma_ = true;
  maybeFlush();
}

void JsonTextWriter::beginArray() {
  beforeValue();
  out_ += '[';
  needComma_ = false;
}

void JsonTextWriter::endArray() {
  out_ += ']';
  needComma_ = true;
  maybeFlush();
}

void JsonTextWriter::key(std::string_view name) {
  if (needComma_) out_ += ',';
  appendEscaped(name);
  out_ += ':';
  needComma_ = false;
}

void JsonTextWriter::string(std::string_view text) {
  beforeValue();
  appendEscaped(text);
}

void JsonTextWriter::integer(std::int64_t number) {
  beforeValue();
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  out_.append(buffer, result.ptr);
}

void JsonTextWriter::number(double number) {
  if (!std::isfinite(number)) {
    null();
    return;
  }
  beforeValue();
  appendNumberText(out_, number);
}

void JsonTextWriter::boolean(bool flag) {
  beforeValue();
  out_ += flag ? "true" : "false";
}

void JsonTextWriter::null() {
  beforeValue();
  out_ += "null";
}

void JsonTextWriter::value(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::null:
      null();
      break;
    case boost::json::kind::bool_:
      boolean(value.get_bool());
      break;
    case boost::json::kind::int64:
      integer(value.get_int64());
      break;
    case boost::json::kind::uint64: {
      beforeValue();
      char buffer[24];
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.get_uint64());
      out_.append(buffer, result.ptr);
      break;
    }
    case boost::json::kind::double_:
      number(value.get_double());
      break;
    case boost::json::kind::string:
      string(value.get_string());
      break;
    case boost::json::kind::array:
      beginArray();
      for (const auto& item : value.get_array()) this->value(item);
      endArray();
      break;
    case boost::json::kind::object:
      beginObject();
      for (const auto& member : value.get_object()) {
        key(member.key());
        this->value(member.value());
      }
      endObject();
      break;
  }
}

void JsonTextWriter::finish() {
  if (sink_ && !out_.empty()) {
    sink_(out_);
    out_.clear();
  }
}

// Escapes what JSON requires and nothing else, as JavaScript does: quotes,
// backslashes and control characters. Text is valid UTF-8 already.
void JsonTextWriter::appendEscaped(std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  out_ += '"';
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out_.append(text.data() + start, i - start);
    start = i + 1;
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\b':
        out_ += "\\b";
        break;
      case '\f':
        out_ += "\\f";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', HEX[c >> 4], HEX[c & 0xF]};
        out_.append(escape, sizeof escape);
      }
    }
  }
  out_.append(text.data() + start, text.size() - start);
  out_ += '"';
}

}  // namespace lumaro::store
