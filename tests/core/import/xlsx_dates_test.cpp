/*
 * Checks the two ways a cell is recognised as a date, by format code or by built-in format id, and
 * the conversion of its serial number to epoch milliseconds. Results are compared as ISO 8601
 * text, with "none" for a serial out of range.
 */
#include "core/import/xlsx_dates.h"

#include <gtest/gtest.h>

#include "core/protocol/iso8601.h"

namespace lumaro::import {
namespace {

TEST(IsDateFormatCode, SeesDateAndTimeTokensOutsideLiterals) {
  // Letters count only outside quotes, escapes and most brackets: the d in "days" and in Red is no
  // date token, but [h] and [ss] are elapsed time.
  const std::vector<std::pair<std::string, bool>> cases{
      {"yyyy-mm-dd", true},       {"d/m/yy", true},           {"hh:mm", true},
      {"[$-410]d mmmm yyyy", true}, {"[h]:mm:ss", true},      {"[ss]", true},
      {"mm:ss.0", true},          {"General", false},         {"general", false},
      {"0.00", false},            {"#,##0.00 \"\xE2\x82\xAC\"", false}, {"0.00 \"days\"", false},
      {"[Red]0.00", false},       {"[$\xE2\x82\xAC-410] #,##0.00", false}, {"0\\d", false},
      {"0.00E+00", false},        {"@", false},               {"_-* #,##0_-", false},
      {"\"unterminated", false}};
  for (const auto& [code, isDate] : cases) EXPECT_EQ(isDateFormatCode(code), isDate) << code;
}

TEST(IsBuiltInDateFormat, CoversTheDateAndTimeIds) {
  // These ids sit mostly at the edges of the accepted ranges, and the refused ones below are
  // largely their neighbours: 22 is a date, 23 is not.
  for (unsigned id : {14u, 18u, 22u, 27u, 36u, 45u, 47u, 50u, 58u, 71u, 81u}) EXPECT_TRUE(isBuiltInDateFormat(id)) << id;
  for (unsigned id : {0u, 1u, 2u, 13u, 23u, 26u, 37u, 44u, 48u, 49u, 59u, 70u, 82u, 164u}) {
    EXPECT_FALSE(isBuiltInDateFormat(id)) << id;
  }
}

TEST(ExcelSerialToEpochMs, CountsDaysFromTheWorkbookEpoch) {
  const auto iso = [](double serial, bool date1904) {
    const auto ms = excelSerialToEpochMs(serial, date1904);
    return ms ? protocol::formatIso8601(*ms) : std::string("none");
  };
  EXPECT_EQ(iso(1, false), "1900-01-01T00:00:00.000Z");
  // Excel counts a 29 February 1900 that never existed as serial 60, so 59 and 61 are neighbouring
  // days.
  EXPECT_EQ(iso(59, false), "1900-02-28T00:00:00.000Z");
  EXPECT_EQ(iso(61, false), "1900-03-01T00:00:00.000Z");
  EXPECT_EQ(iso(25569, false), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(iso(45728.5, false), "2025-03-12T12:00:00.000Z");
  // A third of a day has no exact binary form, so the result must be rounded to give exactly
  // 08:00.
  EXPECT_EQ(iso(45728 + 1.0 / 3, false), "2025-03-12T08:00:00.000Z");
  EXPECT_EQ(iso(2958465.999988426, false), "9999-12-31T23:59:59.000Z");
  EXPECT_EQ(iso(0, true), "1904-01-01T00:00:00.000Z");
  // The 1904 epoch lies 1462 days later: 45728 - 1462 = 44266 is the same day as above. The upper
  // limit moves by the same amount.
  EXPECT_EQ(iso(44266, true), "2025-03-12T00:00:00.000Z");
  EXPECT_EQ(iso(-1, false), "none");
  EXPECT_EQ(iso(2958466, false), "none");
  EXPECT_EQ(iso(2958466 - 1462, true), "none");
}

}  // namespace
}  // namespace lumaro::import
