/*
 * Appends JSON tokens directly to the caller's string, with one flag, needComma_, deciding where
 * commas go. A finished value sets the flag, while an opening bracket or a key clears it, so no
 * stack of open containers is kept. Nothing checks the nesting: callers must balance begin and end
 * calls and write a key before each object member. With a sink, text leaves the buffer when a
 * container closes and finish() passes on the rest, so it has to be the last call.
 */
#include "core/store/json_text_writer.h"

#include <boost/json/value.hpp>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/store/number_text.h"

namespace lumaro::store {

JsonTextWriter::JsonTextWriter(std::string& out, Sink sink, std::size_t chunkSize)
    : out_(out), sink_(std::move(sink)), chunkSize_(chunkSize) {}

// In [1,2] the bracket clears the flag, 1 is written without a comma and sets it, and 2 then gets
// one.
void JsonTextWriter::beforeValue() {
  if (needComma_) out_ += ',';
  needComma_ = true;
}

void JsonTextWriter::maybeFlush() {
  // Reached only when a container closes, so a piece can be longer than chunkSize: a long flat
  // array of numbers is held whole until its end.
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
  // The closed object is itself a value of whatever encloses it, so the next sibling needs a
  // comma, even if the object was empty.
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
  // The value after the colon must not get a comma; that value sets the flag again for the next
  // key.
  needComma_ = false;
}

void JsonTextWriter::string(std::string_view text) {
  beforeValue();
  appendEscaped(text);
}

void JsonTextWriter::integer(std::int64_t number) {
  beforeValue();
  // The longest signed 64-bit number, -9223372036854775808, takes 20 characters, so to_chars
  // cannot run out of room.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  out_.append(buffer, result.ptr);
}

void JsonTextWriter::number(double number) {
  // Handled before beforeValue(), because null() calls it too and a second call would write an
  // extra comma.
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
    // Not passed to integer(), whose parameter is signed: values above 2^63 - 1 would come out
    // negative.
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

namespace {

// True when one of the eight bytes of `word` is a control character, a quote
// or a backslash: most text has none, and is copied eight bytes at a time.
bool mayNeedEscape(std::uint64_t word) {
  constexpr std::uint64_t ONES = 0x0101010101010101u;
  constexpr std::uint64_t HIGHS = 0x8080808080808080u;
  const auto hasZero = [](std::uint64_t v) { return (v - ONES) & ~v & HIGHS; };
  // Subtracting 0x20 sets the top bit of a byte below 0x20 (0x0A becomes 0xEA, while 0x41 becomes
  // 0x21), and ~word rules out bytes from 0x80 up, which belong to UTF-8 sequences. A borrow
  // starts only at a byte that is itself a hit, so the answer for the whole word stays exact.
  const std::uint64_t below20 = (word - ONES * 0x20) & ~word & HIGHS;
  // XOR with a word of repeated quotes or backslashes turns each matching byte into zero, which
  // hasZero then finds.
  return (below20 | hasZero(word ^ (ONES * '"')) | hasZero(word ^ (ONES * '\\'))) != 0;
}

}  // namespace

// Escapes what JSON requires and nothing else, as JavaScript does: quotes,
// backslashes and control characters. Text is valid UTF-8 already.
void JsonTextWriter::appendEscaped(std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  out_ += '"';
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (i + 8 <= text.size()) {
      std::uint64_t word;
      // memcpy because the text may start at any address; byte order does not matter, since only
      // the presence of a hit is asked.
      std::memcpy(&word, text.data() + i, sizeof word);
      if (!mayNeedEscape(word)) {
        i += 8;
        continue;
      }
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    // Plain characters are copied as one run from `start` only when an escape interrupts them. For
    // a"b the run a is written, then the escaped quote, and the append after the loop writes b.
    out_.append(text.data() + start, i - start);
    start = ++i;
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

std::string jsonText(const boost::json::value& value) {
  std::string text;
  JsonTextWriter writer(text);
  writer.value(value);
  writer.finish();
  return text;
}

}  // namespace lumaro::store
