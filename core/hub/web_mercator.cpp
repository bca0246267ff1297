/*
 * Converts between degrees and world pixels in both directions; the two undo each other only at
 * the same zoom and within the latitude limit.
 */
#include "core/hub/web_mercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumaro::hub {
namespace {

// Degrees per radian: divide to get radians, multiply to get degrees.
constexpr double DEGREES = 180 / std::numbers::pi;

}  // namespace

double worldSize(double zoom) {
  return HUB_MAP_TILE_SIZE * std::exp2(zoom);
}

WorldPoint projectToWorld(LngLat point, double zoom) {
  const double size = worldSize(zoom);
  const double lat = std::clamp(point.lat, -MERCATOR_MAX_LATITUDE, MERCATOR_MAX_LATITUDE) / DEGREES;
  // The equator gives 0, the middle of the world; the clamped limits give about ±π, its top and
  // bottom edges.
  const double y = std::log(std::tan(std::numbers::pi / 4 + lat / 2));
  return {(point.lng + 180) / 360 * size, (1 - y / std::numbers::pi) / 2 * size};
}

LngLat unprojectFromWorld(WorldPoint point, double zoom) {
  const double size = worldSize(zoom);
  const double y = (1 - 2 * point.y / size) * std::numbers::pi;
  return {point.x / size * 360 - 180, (2 * std::atan(std::exp(y)) - std::numbers::pi / 2) * DEGREES};
}

}  // namespace lumaro::hub
