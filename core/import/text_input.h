// Plain-text import files: decoding, line splitting and the small text rules
// the readers share.
#pragma once

#include <string>
#include <string_view>

#include "core/store/case_fold.h"
#include "core/store/price.h"

namespace lumaro::import {

// True when the bytes are well-formed UTF-8 (what most files are: they need no copy).
bool isValidUtf8(std::string_view bytes);

// The bytes of a text file as UTF-8: invalid sequences become U+FFFD, as a
// browser's decoder does, so the rest of the file still reads.
std::string decodeUtf8Text(std::string_view bytes);

// The text without one leading byte-order mark.
std::string_view stripByteOrderMark(std::string_view text);

// Calls `onLine(line)` for each line; CR LF, lone CR and LF all end a line.
// A final line break does not start another line.
template <typename OnLine>
void forEachLine(std::string_view text, OnLine&& onLine) {
  std::size_t start = 0;
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const char c = text[i];
    if (c != '\n' && c != '\r') {
      ++i;
      continue;
    }
    onLine(text.substr(start, i - start));
    i += (c == '\r' && i + 1 < size && text[i + 1] == '\n') ? 2 : 1;
    start = i;
  }
  if (start < size) onLine(text.substr(start));
}

// The text without leading and trailing white space (ASCII and Unicode spaces,
// as store::trimWhitespace). Most cells start and end with a visible ASCII
// character and are returned at once.
inline std::string_view trimCell(std::string_view text) {
  const auto visible = [](char c) { return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F; };
  if (text.empty() || (visible(text.front()) && visible(text.back()))) return text;
  return store::trimWhitespace(text);
}

// ASCII letters lower-cased; other bytes kept. For words of file formats
// (file name endings, XML values); user data folds with store::foldCase.
std::string asciiLower(std::string_view text);
using store::equalsIgnoringCase;

}  // namespace lumaro::import
