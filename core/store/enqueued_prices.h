// The price queue (Coda) as the snapshot stores it: product id → cents.
#pragma once

#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>

#include "core/store/snapshot.h"

namespace lumaro::store {

// A value that is not an object gives none. Each entry keeps a finite number
// rounded to a whole number of cents (QueuedCents::rounded; a number beyond
// 64 bits is kept too), or a text read with priceStringToCents (an unreadable
// price gives 0); any other value, and a number beyond double range, is
// dropped. An empty result is none.
std::optional<EnqueuedPrices> normalizeEnqueuedPrices(const boost::json::value* stored);

// Math.round of JavaScript: the nearest whole number, halves towards +∞.
double roundHalfUp(double number);

}  // namespace lumaro::store
