// Dates in workbooks: a number cell is a date when its number format shows a
// date or a time; its value counts days from the workbook's epoch.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lumaro::import {

// The built-in number formats that show dates or times (14–22, 27–36, 45–47,
// 50–58 and 71–81).
bool isBuiltInDateFormat(unsigned formatId);

// A format code shows a date or time when, outside quoted text, escapes and
// bracketed colours or conditions, it holds y, m, d, h or s; elapsed-time
// brackets ([h], [mm], [ss]) count too. "General" shows no date.
bool isDateFormatCode(std::string_view code);

// Milliseconds since the Unix epoch of a serial day number: the 1900 system
// (with its fictitious 29 February 1900) or the 1904 system. None for a serial
// before the epoch of the system or after 9999-12-31.
std::optional<std::int64_t> excelSerialToEpochMs(double serial, bool date1904);

}  // namespace lumaro::import
