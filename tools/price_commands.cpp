/*
 * Turns command-line text into price library calls and prints each result as one JSON value. The
 * first argument selects the command, and the count check comes before the others are read. Prices
 * go to the library as typed, while a cent amount or a percentage is first converted here by a
 * helper that throws ToolError when the text doesn't parse to its end.
 */
#include "tools/price_commands.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <charconv>
#include <cmath>
#include <string>

#include "core/store/price.h"

namespace lumaro::tool {

namespace {

constexpr std::string_view USAGE =
    "  price parse TEXT              read a price: {\"ok\":true,\"cents\":N} or {\"ok\":false,\"reason\":R}\n"
    "  price format CENTS            the display string of CENTS, \"3,49 €\"\n"
    "  price percent TEXT PERCENT    the price changed by PERCENT (may be negative or decimal)\n"
    "  price equal A B               whether A and B denote the same price\n";

std::int64_t centsArgument(std::string_view text) {
  std::int64_t cents = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), cents);
  // from_chars stops at the first character it can't use and still reports success, so end must
  // reach the end of the text: 349 passes, 349x stops after 349 and is refused. A value beyond 64
  // bits sets error. Testing for the minus sign also refuses -0, which a check of the value would
  // let through.
  if (text.empty() || text.front() == '-' || error != std::errc{} || end != text.data() + text.size()) {
    throw ToolError("price format: CENTS must be a non-negative integer, got \"" + std::string(text) + "\"");
  }
  return cents;
}

double percentArgument(std::string_view text) {
  std::string_view digits = text;
  // from_chars takes a minus but no plus, so one plus is removed first: +10 reads as 10.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  double percent = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), percent);
  // The words inf and nan parse without an error, so it takes the isfinite test to refuse them.
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() || !std::isfinite(percent)) {
    throw ToolError("price percent: PERCENT must be a number, got \"" + std::string(text) + "\"");
  }
  return percent;
}

int runPrice(Arguments args, const ToolContext&) {
  const std::string_view command = args.empty() ? std::string_view{} : args.front();
  if (command == "parse") {
    expectArgumentCount(args, 2, "price parse TEXT");
    const store::PriceParseResult result = store::parsePriceStrict(args[1]);
    boost::json::object out;
    out["ok"] = result.ok;
    if (result.ok) out["cents"] = result.cents;
    else out["reason"] = result.reason;
    printJson(out);
    return 0;
  }
  if (command == "format") {
    expectArgumentCount(args, 2, "price format CENTS");
    printJson(boost::json::value(store::formatCentsForDisplay(centsArgument(args[1]))));
    return 0;
  }
  if (command == "percent") {
    expectArgumentCount(args, 3, "price percent TEXT PERCENT");
    printJson(boost::json::value(store::applyPercentToPrice(args[1], percentArgument(args[2]))));
    return 0;
  }
  if (command == "equal") {
    expectArgumentCount(args, 3, "price equal A B");
    printJson(store::pricesAreEqual(args[1], args[2]));
    return 0;
  }
  throw ToolError("usage:\n" + std::string(USAGE.substr(0, USAGE.size() - 1)));
}

}  // namespace

// Constant-initialised, so main's table may copy it during static initialisation.
constinit const CommandFamily PRICE_COMMANDS{"price", USAGE, runPrice};

}  // namespace lumaro::tool
