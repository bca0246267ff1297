// Footprints of fixtures, door openings and the mapping from plan units to
// the scene's world units.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "core/plan/store_plan.h"

namespace lumaro::plan {

inline constexpr double WORLD_UNITS_PER_PLAN_UNIT = 0.05;
// The reference plan: the sample plan's size, and the wall lengths doors are cut in.
inline constexpr double REFERENCE_PLAN_WIDTH = 960;
inline constexpr double REFERENCE_PLAN_HEIGHT = 640;
inline constexpr double DOOR_GAP_LENGTH = 160;
// The least span a content frame gets, world units.
inline constexpr double MIN_CONTENT_SPAN = 8;

struct PlanPoint {
  double x = 0;
  double y = 0;
  bool operator==(const PlanPoint&) const = default;
};

struct PlanBounds {
  double minX = 0;
  double minY = 0;
  double maxX = 0;
  double maxY = 0;
  bool operator==(const PlanBounds&) const = default;
};

// The scene's ground plane: X follows plan x, Z follows plan y.
struct WorldPoint {
  double x = 0;
  double z = 0;
  bool operator==(const WorldPoint&) const = default;
};

struct ContentBounds {
  double minX = 0;
  double maxX = 0;
  double minZ = 0;
  double maxZ = 0;
  double cx = 0;
  double cz = 0;
  double span = 0;  // the larger side, at least MIN_CONTENT_SPAN
  bool operator==(const ContentBounds&) const = default;
};

struct DoorGap {
  double start = 0;
  double end = 0;
  bool operator==(const DoorGap&) const = default;
};

WorldPoint planToWorld(double x, double y);

// Corners of the turned footprint, in the fixture's own order
// (−w/2, −d/2), (w/2, −d/2), (w/2, d/2), (−w/2, d/2). A missing number makes
// the corners not numbers.
std::array<PlanPoint, 4> fixtureCorners(const Gondola& gondola);
PlanBounds fixtureBounds(const Gondola& gondola);

// The box around every footprint in world units; nothing for no fixtures or
// when a fixture's position cannot be computed.
std::optional<ContentBounds> planContentBounds(const std::vector<Gondola>& gondolas);

// The opening a door cuts along its wall, measured on the reference plan's sides.
DoorGap doorGap(const PlanDoor& door);

}  // namespace lumaro::plan
