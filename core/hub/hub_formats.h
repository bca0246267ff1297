// The Hub's numbers in Italian style: a full stop between thousands (from
// 1000 on) and a comma before decimals. Halves round up.
#pragma once

#include <string>

namespace lumaro::hub {

// A whole number, never below 0: 1234.4 → "1.234".
std::string formatItCount(double value);

// Hours saved: below 10 with at most one decimal ("7,3 hs", "2 hs"), from
// 10 on whole and grouped ("1.520 hs").
std::string formatHubHours(double hours);

// Euro saved, whole and grouped, the sign attached: "5.278€".
std::string formatHubMoney(double euro);

}  // namespace lumaro::hub
