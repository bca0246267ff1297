/*
 * Checks and repairs UTF-8 with one shared scanner. It skips ASCII quickly and examines each
 * longer sequence, stopping at the first ill-formed one. Validation asks whether the scan reaches
 * the end; decoding resumes it after each replacement, copying the valid stretches between.
 */
#include "core/import/text_input.h"

#include <cstdint>
#include <cstring>

namespace lumaro::import {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Length of the valid UTF-8 sequence at `at`, or 0 with `invalidLength` set to
// the maximal ill-formed part (at least 1 byte) that one U+FFFD replaces.
std::size_t validSequenceAt(std::string_view s, std::size_t at, std::size_t& invalidLength) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  std::size_t needed = 0;
  // Bounds for the second byte, narrowed for four leads: E0 and F0 exclude overlong forms, ED
  // excludes surrogates, and F4 excludes values above U+10FFFF.
  unsigned char lower = 0x80, upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    invalidLength = 1;
    return 0;
  }
  for (std::size_t k = 1; k <= needed; ++k) {
    if (at + k >= s.size() || byte(at + k) < lower || byte(at + k) > upper) {
      // The k bytes before the failing one form the bad part. In E2 82 41 the third byte fails at
      // k = 2, so one replacement covers E2 82 and the 41 is read again as "A".
      invalidLength = k;
      return 0;
    }
    // The narrowed bounds apply to the second byte only.
    lower = 0x80;
    upper = 0xBF;
  }
  return needed + 1;
}

// The position of the first byte of an ill-formed sequence, or the size.
std::size_t firstInvalidAt(std::string_view bytes, std::size_t from) {
  std::size_t i = from;
  const std::size_t size = bytes.size();
  while (i < size) {
    // ASCII runs, eight bytes at a time.
    while (i + 8 <= size) {
      std::uint64_t word;
      // Copying avoids an unaligned read. The mask tests the top bit of all eight bytes, so byte
      // order does not matter.
      std::memcpy(&word, bytes.data() + i, 8);
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= size) break;
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t invalidLength = 0;
    const std::size_t length = validSequenceAt(bytes, i, invalidLength);
    if (length == 0) return i;
    i += length;
  }
  return size;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) { return firstInvalidAt(bytes, 0) == bytes.size(); }

std::string decodeUtf8Text(std::string_view bytes) {
  std::size_t i = firstInvalidAt(bytes, 0);
  if (i == bytes.size()) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 16);
  out.append(bytes.substr(0, i));
  while (i < bytes.size()) {
    std::size_t invalidLength = 0;
    // The position is always at an ill-formed sequence here, so invalidLength is at least 1 and
    // the loop advances.
    validSequenceAt(bytes, i, invalidLength);
    out.append(REPLACEMENT);
    i += invalidLength;
    const std::size_t next = firstInvalidAt(bytes, i);
    // Adjacent errors append nothing here: 41 FF FF 42 becomes "A", two replacements and "B".
    out.append(bytes.substr(i, next - i));
    i = next;
  }
  return out;
}

// Decoding keeps the mark, which is valid UTF-8, so readers that do not want it must strip it
// themselves.
std::string_view stripByteOrderMark(std::string_view text) {
  if (text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(BYTE_ORDER_MARK.size());
  return text;
}

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

}  // namespace lumaro::import
