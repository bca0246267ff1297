// How many of a department's products carry a shelf label, for its map pin.
#pragma once

#include <cstdint>

namespace lumaro::plan {

struct RepartoPinStats {
  std::int64_t productCount = 0;
  std::int64_t taggedCount = 0;

  bool operator==(const RepartoPinStats&) const = default;
};

// taggedCount / productCount in [0, 1]; 0 without statistics or products.
double tagCoverageRatio(const RepartoPinStats* stats);

}  // namespace lumaro::plan
