/*
 * Folds text so that letter case no longer matters. Pure ASCII is handled byte by byte, while a
 * byte of 0x80 or above sends the text through utf8proc. When utf8proc reports an error, the
 * byte-wise path is used after all and leaves non-ASCII bytes unchanged.
 */
#include "core/store/case_fold.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utf8proc.h>

namespace lumaro::store {
namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string lowerAsciiLetters(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lowerAscii);
  return out;
}

}  // namespace

std::string foldCase(std::string_view text) {
  // Codes and EANs are nearly always ASCII: no library call for them.
  if (isAscii(text)) return lowerAsciiLetters(text);
  utf8proc_uint8_t* folded = nullptr;
  const auto length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                   static_cast<utf8proc_ssize_t>(text.size()), &folded,
                                   static_cast<utf8proc_option_t>(UTF8PROC_CASEFOLD | UTF8PROC_STABLE));
  // utf8proc_map allocates its result with malloc, so the owner is set up before the length check
  // and frees it on either return.
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(folded, &std::free);
  if (length < 0) return lowerAsciiLetters(text);
  return {reinterpret_cast<const char*>(folded), static_cast<std::size_t>(length)};
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // Sizes may be compared only when both sides are ASCII: the three-byte Kelvin sign folds to the
  // one-byte "k", so those two are equal.
  if (isAscii(a) && isAscii(b)) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
  }
  return foldCase(a) == foldCase(b);
}

}  // namespace lumaro::store
