/*
 * Turns a department's counts into a share, clamped because taggedCount may exceed productCount:
 * 12 of 10 gives 1.
 */
#include "core/plan/pin_stats.h"

#include <algorithm>

namespace lumaro::plan {

double tagCoverageRatio(const RepartoPinStats* stats) {
  if (stats == nullptr || stats->productCount <= 0) return 0;
  const double ratio = static_cast<double>(stats->taggedCount) / static_cast<double>(stats->productCount);
  return std::clamp(ratio, 0.0, 1.0);
}

}  // namespace lumaro::plan
