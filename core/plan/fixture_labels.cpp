/*
 * Builds the type and size texts for a fixture and decides on its pin. Missing or unusable numbers
 * travel as NaN until roundedPlanUnits writes them as 0. Functions taking a pointer accept null
 * and test it before reading the fixture.
 */
#include "core/plan/fixture_labels.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/plan/fixture_kinds.h"
#include "core/store/price.h"

namespace lumaro::plan {
namespace {

// Half up, as the map always showed sizes; a fixture without the number shows 0.
std::string roundedPlanUnits(double value) {
  if (!std::isfinite(value)) return "0";
  // 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
  const double rounded = std::floor(value + 0.5);
  // Below this bound the cast to int64_t cannot overflow; larger values are printed from the
  // double.
  if (std::abs(rounded) < 9.0e15) return std::to_string(static_cast<std::int64_t>(rounded));
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", rounded);
  return text;
}

}  // namespace

std::string_view gondolaTypeLabel(const Gondola* gondola) {
  if (gondola != nullptr && gondola->type == FIXTURE_TYPE_ISOLA) return "Isola";
  if (gondola != nullptr && gondola->type == FIXTURE_TYPE_WALL) return "Muro";
  return "Scaffale";
}

std::string gondolaSizeLabel(const Gondola& gondola) {
  const double width = gondola.width.value_or(std::nan(""));
  return roundedPlanUnits(width) + " × " + roundedPlanUnits(fixtureDepth(gondola));
}

bool hasRepartoAssignment(const Gondola* gondola) {
  return gondola != nullptr && gondola->repartoId && !store::trimWhitespace(*gondola->repartoId).empty();
}

bool shouldShowPin(const Gondola* gondola) { return hasRepartoAssignment(gondola); }

}  // namespace lumaro::plan
