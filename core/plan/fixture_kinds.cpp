/*
 * Derives a fixture's shape, side and depth from stored values that may be missing or unknown, so
 * each derivation has an answer for those cases. The stored shape text is tried first, and the
 * type decides only when that text is not recognised. Text comparisons are exact, case included.
 */
#include "core/plan/fixture_kinds.h"

#include <cmath>
#include <limits>

namespace lumaro::plan {

std::string_view fixtureShapeName(FixtureShape shape) {
  switch (shape) {
    case FixtureShape::Scaffale: return "scaffale";
    case FixtureShape::Frigo1: return "frigo1";
    case FixtureShape::Frigo2: return "frigo2";
    case FixtureShape::Frigo3: return "frigo3";
    case FixtureShape::Box: return "box";
  }
  // Reached only for a value outside the enumerators.
  return "box";
}

std::string_view fixtureSideName(FixtureSide side) { return side == FixtureSide::Invert ? "invert" : "normal"; }

FixtureShape resolveFixture(const Gondola& gondola) {
  const std::string_view stored = gondola.fixture ? std::string_view(*gondola.fixture) : std::string_view();
  if (stored == "frigo" || stored == "frigo1") return FixtureShape::Frigo1;
  if (stored == "frigo2") return FixtureShape::Frigo2;
  if (stored == "frigo3") return FixtureShape::Frigo3;
  if (stored == "scaffale") return FixtureShape::Scaffale;
  if (stored == "box") return FixtureShape::Box;
  const std::string_view type = gondola.type ? std::string_view(*gondola.type) : std::string_view();
  // No usable stored shape: "isola" and "wall" give Box, a missing or other type gives Scaffale.
  return type == FIXTURE_TYPE_ISOLA || type == FIXTURE_TYPE_WALL ? FixtureShape::Box : FixtureShape::Scaffale;
}

FixtureSide resolveSide(const Gondola& gondola) {
  return gondola.side == "invert" ? FixtureSide::Invert : FixtureSide::Normal;
}

bool isModelledFixture(FixtureShape shape) { return shape != FixtureShape::Box; }

bool isPickableFixtureType(std::string_view type) { return type == FIXTURE_TYPE_GONDOLA || type == FIXTURE_TYPE_ISOLA; }

double fixtureDepth(const Gondola& gondola) {
  // Infinity, NaN, 0 and negative depths fall through as if absent.
  if (gondola.depth && std::isfinite(*gondola.depth) && *gondola.depth > 0) return *gondola.depth;
  // An island of width 80 gets depth 80, a square; other types would get 16.
  if (gondola.type == FIXTURE_TYPE_ISOLA) return gondola.width.value_or(std::numeric_limits<double>::quiet_NaN());
  return DEFAULT_FIXTURE_DEPTH;
}

}  // namespace lumaro::plan
