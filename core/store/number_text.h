// Numbers as text, written the way the store's other clients (JavaScript)
// write them: "384", "3.49", "0.000001", "1e-7", "1e+21". The shortest text
// that reads back as the same number.
#pragma once

#include <boost/json/fwd.hpp>
#include <optional>
#include <string>

namespace lumaro::store {

// Writes a finite number; "-0" is written "0". Non-finite numbers have no
// text here: the caller decides (JSON writes them as null).
void appendNumberText(std::string& out, double number);
std::string numberText(double number);

// The text of a JSON number value (integers exactly as their digits), none
// for anything else and for non-finite numbers.
std::optional<std::string> numberValueText(const boost::json::value& value);

// A JSON value read as text: a string as it is, a number as numberValueText,
// none for other kinds. Stored texts sometimes arrive as numbers (an EAN
// typed into a spreadsheet), and the digits are what the user entered.
std::optional<std::string> textOf(const boost::json::value* value);

}  // namespace lumaro::store
