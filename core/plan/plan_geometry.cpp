/*
 * Computes turned footprints, the frame around them in world units, and door openings.
 * fixtureCorners feeds fixtureBounds, which feeds planContentBounds. A missing number becomes NaN
 * and is carried through each stage, so one fixture without a position leaves the whole plan
 * without a frame.
 */
#include "core/plan/plan_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/plan/fixture_kinds.h"

namespace lumaro::plan {
namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// std::min/max drop a NaN depending on argument order; these keep it.
double least(double a, double b) { return std::isnan(a) || std::isnan(b) ? NOT_A_NUMBER : std::min(a, b); }
double greatest(double a, double b) { return std::isnan(a) || std::isnan(b) ? NOT_A_NUMBER : std::max(a, b); }

}  // namespace

WorldPoint planToWorld(double x, double y) { return {x * WORLD_UNITS_PER_PLAN_UNIT, y * WORLD_UNITS_PER_PLAN_UNIT}; }

std::array<PlanPoint, 4> fixtureCorners(const Gondola& gondola) {
  const double cx = gondola.cx.value_or(NOT_A_NUMBER);
  const double cy = gondola.cy.value_or(NOT_A_NUMBER);
  const double halfWidth = gondola.width.value_or(NOT_A_NUMBER) / 2;
  const double halfDepth = fixtureDepth(gondola) / 2;
  const double angle = gondola.rotation.value_or(NOT_A_NUMBER);
  const double cosine = std::cos(angle);
  const double sine = std::sin(angle);
  // Turns an offset about the fixture's centre; the angle is in radians. Centre (100, 50), width
  // 40, depth 16 and angle 0 give (80, 42), (120, 42), (120, 58) and (80, 58).
  const auto corner = [&](double x, double y) {
    return PlanPoint{cx + x * cosine - y * sine, cy + x * sine + y * cosine};
  };
  return {corner(-halfWidth, -halfDepth), corner(halfWidth, -halfDepth), corner(halfWidth, halfDepth),
          corner(-halfWidth, halfDepth)};
}

PlanBounds fixtureBounds(const Gondola& gondola) {
  const auto corners = fixtureCorners(gondola);
  // Starts from a real corner: starting from zeros would stretch the box to the origin.
  PlanBounds bounds{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const auto& point : corners) {
    bounds.minX = least(bounds.minX, point.x);
    bounds.minY = least(bounds.minY, point.y);
    bounds.maxX = greatest(bounds.maxX, point.x);
    bounds.maxY = greatest(bounds.maxY, point.y);
  }
  return bounds;
}

std::optional<ContentBounds> planContentBounds(const std::vector<Gondola>& gondolas) {
  if (gondolas.empty()) return std::nullopt;
  PlanBounds all = fixtureBounds(gondolas.front());
  for (const auto& gondola : gondolas) {
    const auto bounds = fixtureBounds(gondola);
    all = {least(all.minX, bounds.minX), least(all.minY, bounds.minY), greatest(all.maxX, bounds.maxX),
           greatest(all.maxY, bounds.maxY)};
  }
  // A frame with a non-number on either axis would throw the camera off.
  if (!std::isfinite(all.minX) || !std::isfinite(all.maxX) || !std::isfinite(all.minY) || !std::isfinite(all.maxY)) {
    return std::nullopt;
  }
  // The scale is positive, so the least and greatest corners keep their roles.
  const auto low = planToWorld(all.minX, all.minY);
  const auto high = planToWorld(all.maxX, all.maxY);
  // A 960 by 640 box becomes 48 by 32 with span 48; one of 40 by 16 becomes 2 by 0.8 and gets span
  // 8.
  return ContentBounds{
      .minX = low.x,
      .maxX = high.x,
      .minZ = low.z,
      .maxZ = high.z,
      .cx = (low.x + high.x) / 2,
      .cz = (low.z + high.z) / 2,
      .span = std::max({high.x - low.x, high.z - low.z, MIN_CONTENT_SPAN}),
  };
}

DoorGap doorGap(const PlanDoor& door) {
  const bool northOrSouth = door.wall == "n" || door.wall == "s";
  // Any wall other than "n" or "s" is measured along the height.
  const double wallLength = northOrSouth ? REFERENCE_PLAN_WIDTH : REFERENCE_PLAN_HEIGHT;
  const double offset = door.offset.value_or(NOT_A_NUMBER);
  const double half = DOOR_GAP_LENGTH / 2;
  // The offset is the middle of the gap, cut at the wall's ends: on wall "n", 480 gives 400 to 560
  // and 40 gives 0 to 120.
  return {greatest(0, offset - half), least(wallLength, offset + half)};
}

}  // namespace lumaro::plan
