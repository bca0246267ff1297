/*
 * Turns the stored JSON object into a typed map from product id to cents, choosing the conversion
 * by the JSON kind of each value.
 */
#include "core/store/enqueued_prices.h"

#include <boost/json/value.hpp>
#include <cmath>

#include "core/store/price.h"

namespace lumaro::store {

double roundHalfUp(double number) {
  // floor(x + 0.5) would round 0.49999999999999994 up; comparing the fraction does not.
  const double lower = std::floor(number);
  // For -2.5, lower is -3 and the fraction 0.5, so the result is -2.
  return number - lower >= 0.5 ? lower + 1 : lower;
}

std::optional<EnqueuedPrices> normalizeEnqueuedPrices(const boost::json::value* stored) {
  if (stored == nullptr || !stored->is_object()) return std::nullopt;
  const auto& entries = stored->get_object();
  EnqueuedPrices prices;
  prices.reserve(entries.size());
  for (const auto& entry : entries) {
    const auto& value = entry.value();
    // Signed integers come before the general number case because passing through double would
    // lose digits above 2^53.
    if (value.is_int64()) {
      prices.insertOrAssign(entry.key(), value.get_int64());
    } else if (value.is_number()) {
      if (const auto cents = QueuedCents::rounded(value.to_number<double>())) {
        prices.insertOrAssign(entry.key(), *cents);
      }
    } else if (value.is_string()) {
      prices.insertOrAssign(entry.key(), priceStringToCents(value.get_string()));
    }
  }
  if (prices.empty()) return std::nullopt;
  return prices;
}

}  // namespace lumaro::store
