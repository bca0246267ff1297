// What must hold for every input to the price parser, whatever its bytes.
// Shared by the libFuzzer harness and the randomized unit test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/store/price.h"

namespace lumaro::fuzz {

// A percent in −200 … +200 (in quarter steps) picked by the input's bytes.
inline double percentFor(std::string_view input) {
  // The 32-bit FNV-1a hash: the same input gives the same percent on any run, so a broken case can
  // be repeated. The multiplication wraps modulo 2^32, which unsigned arithmetic allows.
  std::uint32_t hash = 2166136261u;
  for (char c : input) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  // The remainder, 0 … 1600, is made signed before 800 is taken off, since unsigned subtraction
  // would wrap. Empty input leaves the hash at its start value: remainder 872, minus 800 is 72,
  // and a quarter of that is 18 %.
  return static_cast<double>(static_cast<int>(hash % 1601u) - 800) / 4.0;
}

// An empty string when every invariant holds for `input`, else the first broken one.
inline std::string checkPriceInvariants(std::string_view input) {
  using namespace lumaro::store;
  const PriceParseResult parsed = parsePriceStrict(input);

  // A result is either ok with an empty reason or not ok with a reason, never a mix.
  if (parsed.ok != parsed.reason.empty()) return "ok and reason disagree";
  if (!parsed.ok) {
    if (parsed.reason != PRICE_REASON_EMPTY && parsed.reason != PRICE_REASON_NEGATIVE &&
        parsed.reason != PRICE_REASON_MALFORMED && parsed.reason != PRICE_REASON_OUT_OF_RANGE) {
      return "unknown failure reason";
    }
    if (priceStringToCents(input) != 0) return "invalid price gives cents";
    if (formatPriceForDisplay(input) != formatCentsForDisplay(0)) return "invalid price is not shown as zero";
    if (parsePriceNormalized(input) != "0.00") return "invalid price does not normalise to 0.00";
  } else {
    if (parsed.cents < 0 || parsed.cents > MAX_PRICE_CENTS) return "cents outside 0 … MAX_PRICE_CENTS";
    if (priceStringToCents(input) != parsed.cents) return "priceStringToCents disagrees with the parser";
    const std::string shown = formatCentsForDisplay(parsed.cents);
    // The display text goes back through the strict parser, so formatting may neither lose a cent
    // nor add text the parser refuses.
    const PriceParseResult again = parsePriceStrict(shown);
    if (!again.ok || again.cents != parsed.cents) return "display string does not parse back to the same cents";
    if (formatPriceForDisplay(input) != shown) return "formatPriceForDisplay disagrees with formatCentsForDisplay";
    const PriceParseResult normalized = parsePriceStrict(parsePriceNormalized(input));
    if (!normalized.ok || normalized.cents != parsed.cents) return "normalised text does not parse back";
    if (!pricesAreEqual(input, shown)) return "price does not equal its display string";
    if (priceKey(input) != std::to_string(parsed.cents)) return "price key is not the cents";
  }

  // White space around the text never changes what it means.
  const std::string padded = " \xC2\xA0" + std::string(input) + "\xE2\x80\xAF\t";
  // The whole result is compared, so an invalid price must also fail for the same reason with and
  // without the padding.
  if (parsePriceStrict(padded) != parsed) return "surrounding white space changes the result";

  if (!pricesAreEqual(input, input)) return "price differs from itself";

  const double percent = percentFor(input);
  // An invalid price counts as 0 cents, the value priceStringToCents had to give above.
  const std::int64_t before = parsed.ok ? parsed.cents : 0;
  const std::int64_t after = applyPercentToCents(static_cast<double>(before), percent);
  if (after < 0 || after > MAX_PRICE_CENTS) return "percent change leaves the price range";
  // An unchanged price passes in both directions, as when 0 stays 0 or a price at MAX_PRICE_CENTS
  // cannot rise.
  if ((percent > 0 && after < before) || (percent < 0 && after > before)) return "percent change goes the wrong way";
  if (percent <= -100 && after != 0) return "percent of -100 or below does not give zero";
  if (applyPercentToPrice(input, percent) != formatCentsForDisplay(after)) {
    return "applyPercentToPrice disagrees with applyPercentToCents";
  }

  const std::string_view trimmed = trimWhitespace(input);
  if (trimWhitespace(trimmed) != trimmed) return "trimming twice trims more";
  const std::string suffixed = withEuroSuffix(input);
  // An empty result is accepted; any other must end in the three UTF-8 bytes of the euro sign.
  if (!suffixed.empty() && !std::string_view(suffixed).ends_with("\xE2\x82\xAC")) return "withEuroSuffix lacks the euro sign";
  return {};
}

}  // namespace lumaro::fuzz
