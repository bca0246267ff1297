// Italy's outlines as the Hub map paints them: each layer one path in world
// pixels at zoom 0, every border once (two neighbours share it in the asset,
// and a border painted twice would show brighter than a coast).
#pragma once

#include <QPainterPath>

namespace lumaro::hubview {

struct OutlinePaths {
  QPainterPath regions;
  QPainterPath provinces;
};

// The paths of the outline asset the program carries, read once. Throws
// hub::MapOutlineError when the asset cannot be read.
const OutlinePaths& italyOutlinePaths();

}  // namespace lumaro::hubview
