/*
 * Checks the text helpers that come before parsing: decoding bytes as UTF-8 with replacements,
 * cutting text into lines, and removing a byte order mark.
 */
#include "core/import/text_input.h"

#include <gtest/gtest.h>

namespace lumaro::import {
namespace {

// U+FFFD in UTF-8, as a macro so that it joins neighbouring literals.
#define FFFD "\xEF\xBF\xBD"

TEST(DecodeUtf8Text, ReplacesEachIllFormedPartWithOneReplacementCharacter) {
  // A sequence cut short counts as one part: E2 82 gives one replacement. Bytes that can never
  // form a valid sequence are replaced one by one, so the surrogate ED A0 80 gives three. The
  // explicit length of 3 keeps the zero byte in the text.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Prezzo \xE2\x82\xAC", "Prezzo \xE2\x82\xAC"},      // valid text is unchanged
      {"Prezzo \x80", "Prezzo " FFFD},                      // a Windows-1252 euro sign
      {"Caff\xE8;1", "Caff" FFFD ";1"},                      // a Latin-1 è
      {"\xE2\x82", FFFD},                                    // truncated at the end
      {"\xE2\x82x", FFFD "x"},                               // truncated before ASCII
      {"\xC0\xAF", FFFD FFFD},                               // overlong
      {"\xED\xA0\x80", FFFD FFFD FFFD},                      // a surrogate
      {"\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD},             // beyond U+10FFFF
      {"\xF0\x9F\x98\x80 ok", "\xF0\x9F\x98\x80 ok"},        // four-byte sequence
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"", ""}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(decodeUtf8Text(bytes), text) << ::testing::PrintToString(bytes);
}

TEST(ForEachLine, EndsLinesAtLfCrLfAndLoneCr) {
  std::vector<std::string> lines;
  // The line end after d does not open another empty line, while the two in a row after c do give
  // one.
  forEachLine("a\r\nb\rc\n\nd\r\n", [&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "", "d"}));
  lines.clear();
  forEachLine("", [&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_TRUE(lines.empty());
}

TEST(StripByteOrderMark, RemovesOneLeadingMark) {
  // The literal is split before the a, which would otherwise be read as part of the hex escape.
  EXPECT_EQ(stripByteOrderMark("\xEF\xBB\xBF\xEF\xBB\xBF" "a"), "\xEF\xBB\xBF" "a");
  EXPECT_EQ(stripByteOrderMark("a\xEF\xBB\xBF"), "a\xEF\xBB\xBF");
}

}  // namespace
}  // namespace lumaro::import
