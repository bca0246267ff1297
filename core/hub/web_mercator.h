// The Web Mercator projection of the Hub map. World pixels grow with the
// zoom: the whole world is HUB_MAP_TILE_SIZE × 2^zoom pixels square, x east
// from 180° W, y south from the top latitude.
#pragma once

namespace lumaro::hub {

// The vector map's tile size: zoom levels mean what they mean on a vector
// map view, so zoom 6.4 and the 1–11 range look as intended.
inline constexpr double HUB_MAP_TILE_SIZE = 512;

// Latitudes beyond this do not project (the square world's edge).
inline constexpr double MERCATOR_MAX_LATITUDE = 85.0511287798066;

struct LngLat {
  double lng = 0;
  double lat = 0;
  bool operator==(const LngLat&) const = default;
};

struct WorldPoint {
  double x = 0;
  double y = 0;
  bool operator==(const WorldPoint&) const = default;
};

double worldSize(double zoom);

// Latitudes are clamped to ±MERCATOR_MAX_LATITUDE.
WorldPoint projectToWorld(LngLat point, double zoom);
LngLat unprojectFromWorld(WorldPoint point, double zoom);

}  // namespace lumaro::hub
