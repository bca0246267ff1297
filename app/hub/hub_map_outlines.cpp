/*
 * Turns the bundled outline asset into painter paths, cut into short chunks with bounds for
 * culling. The result is built on first use and shared by later callers.
 */
#include "app/hub/hub_map_outlines.h"

#include <QFile>
#include <set>
#include <utility>

#include "core/hub/map_outlines.h"

namespace lumaro::app::hub {
namespace {

constexpr char ASSET[] = ":/qt/qml/Lumaro/Hub/assets/italy-outlines.bin";

using Point = std::pair<double, double>;

// Segments per chunk: small enough to skip most of the country close in,
// large enough to keep the number of strokes low far out.
constexpr int CHUNK_SEGMENTS = 48;

OutlineLayer layerChunks(const std::vector<lumaro::hub::OutlineFeature>& features) {
  OutlineLayer chunks;
  QPainterPath path;
  int segments = 0;
  const auto flush = [&] {
    if (path.isEmpty()) return;
    chunks.push_back({path, path.boundingRect()});
    path = {};
    segments = 0;
  };
  // Holds the segments drawn so far in this layer, smaller endpoint first, so a border walked in
  // the opposite direction by a neighbour still matches. The coordinates must be exactly equal.
  std::set<std::pair<Point, Point>> drawn;
  for (const auto& feature : features) {
    for (const auto& ring : feature.rings) {
      const auto points = lumaro::hub::projectRing(ring, 0);
      bool penDown = false;
      for (std::size_t i = 1; i < points.size(); ++i) {
        const Point a{points[i - 1].x, points[i - 1].y};
        const Point b{points[i].x, points[i].y};
        if (!drawn.insert(a < b ? std::pair{a, b} : std::pair{b, a}).second) {
          penDown = false;
          continue;
        }
        // An unbroken run of 100 new segments becomes chunks of 48, 48 and 4. The pen is lifted so
        // that the next chunk opens with its own moveTo.
        if (segments >= CHUNK_SEGMENTS) {
          flush();
          penDown = false;
        }
        if (!penDown) path.moveTo(a.first, a.second);
        path.lineTo(b.first, b.second);
        ++segments;
        penDown = true;
      }
    }
  }
  flush();
  return chunks;
}

OutlinePaths loadPaths() {
  QFile file(ASSET);
  if (!file.open(QIODevice::ReadOnly)) throw lumaro::hub::MapOutlineError("Missing map asset " + std::string(ASSET));
  const auto bytes = file.readAll();
  const auto outlines = lumaro::hub::decodeMapOutlines(
      {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())});
  return {layerChunks(outlines.regions), layerChunks(outlines.provinces)};
}

}  // namespace

const OutlinePaths& italyOutlinePaths() {
  // If loading throws, the static stays uninitialised and the next call tries again.
  static const OutlinePaths paths = loadPaths();
  return paths;
}

}  // namespace lumaro::app::hub
