// Per-department figures for the map pins: products and labelled products.
#pragma once

#include <span>

#include "core/plan/pin_stats.h"
#include "core/store/snapshot.h"

namespace lumaro::store {

// One entry per department list of the catalogue (the empty department
// included), in catalogue order. A product counts as labelled when a label
// whose `eslCode` is not blank shows it (`productId` trimmed, not empty).
InsertionOrderedMap<plan::RepartoPinStats> buildRepartoPinStats(const ProductsByReparto& productsByReparto,
                                                                std::span<const EslTag> eslTags);

}  // namespace lumaro::store
