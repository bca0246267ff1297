// Italy's outlines as the Hub map paints them: each layer one path in world
// pixels at zoom 0, every border once (two neighbours share it in the asset,
// and a border painted twice would show brighter than a coast).
#pragma once

#include <QPainterPath>
#include <vector>

namespace lumaro::app::hub {

// A short run of borders and the box around it, so that a close view
// strokes only what it shows.
struct OutlineChunk {
  QPainterPath path;
  QRectF bounds;
};

using OutlineLayer = std::vector<OutlineChunk>;

struct OutlinePaths {
  OutlineLayer regions;
  OutlineLayer provinces;
};

// The paths of the outline asset the program carries, read once. Throws
// lumaro::hub::MapOutlineError when the asset cannot be read.
const OutlinePaths& italyOutlinePaths();

}  // namespace lumaro::app::hub
