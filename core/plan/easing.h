// The easing curve shared by the scene's camera moves and the Hub's reveal.
#pragma once

namespace lumaro::plan {

// t in [0, 1] → 1 − (1 − t)³: fast start, gentle arrival.
constexpr double easeOutCubic(double t) {
  const double rest = 1 - t;
  return 1 - rest * rest * rest;
}

}  // namespace lumaro::plan
