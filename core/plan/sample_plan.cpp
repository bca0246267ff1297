/*
 * Turns the board's shelf table into a plan at reference size. One scale and one centring offset
 * serve all positions, so shelves and entrance keep their places relative to each other. The
 * result is built anew on each call and depends on nothing but the constants.
 */
#include "core/plan/sample_plan.h"

#include <algorithm>
#include <numbers>
#include <string>

#include "core/plan/fixture_kinds.h"
#include "core/plan/plan_sources.h"

namespace lumaro::plan {
namespace {

constexpr double AREA_W = REFERENCE_PLAN_WIDTH - 2 * SAMPLE_PLAN_MARGIN;
constexpr double AREA_H = REFERENCE_PLAN_HEIGHT - 2 * SAMPLE_PLAN_MARGIN;
// The smaller ratio lets the board fit both ways without distortion.
constexpr double SCALE = std::min(AREA_W / FIGMA_W, AREA_H / FIGMA_H);
constexpr double SAMPLE_ELEVATION = 2;  // world units

constexpr std::string_view ENTRANCE_DOOR_ID = "marelo-door-entrada";
// Where the entrance meets the board's bottom edge, board units.
constexpr double ENTRANCE_BOARD_X = 376;

std::string fixtureId(std::string_view rowId) {
  std::string id = "marelo-" + std::string(rowId);
  // "1:3" becomes "marelo-1-3".
  std::replace(id.begin(), id.end(), ':', '-');
  return id;
}

}  // namespace

PlanPoint mapPoint(double x, double y) {
  // Half the space left over goes on each side, so the board's centre lands on the plan's centre;
  // in the direction that set the scale nothing is left over.
  return {SAMPLE_PLAN_MARGIN + (AREA_W - FIGMA_W * SCALE) / 2 + x * SCALE,
          SAMPLE_PLAN_MARGIN + (AREA_H - FIGMA_H * SCALE) / 2 + y * SCALE};
}

double mapLen(double length) { return length * SCALE; }

Gondola shelfToGondola(const FigmaShelf& shelf, std::size_t index) {
  const auto centre = mapPoint(shelf.x + shelf.w / 2, shelf.y + shelf.h / 2);
  Gondola gondola;
  gondola.id = fixtureId(shelf.id);
  gondola.type = std::string(FIXTURE_TYPE_GONDOLA);
  gondola.cx = centre.x;
  gondola.cy = centre.y;
  // The longer side becomes the width and the rotation gives its direction: a 24 by 321 shelf is
  // 321 board units long, turned a quarter.
  gondola.width = std::max(SAMPLE_MIN_FIXTURE_WIDTH, mapLen(std::max(shelf.w, shelf.h)));
  gondola.elevation = SAMPLE_ELEVATION;
  if (shelf.rotationDegrees) {
    // 124.89 degrees becomes about 2.18 radians.
    gondola.rotation = *shelf.rotationDegrees * std::numbers::pi / 180;
    gondola.label = std::string(shelf.name);
  } else {
    const bool horizontal = shelf.w >= shelf.h;
    gondola.rotation = horizontal ? 0 : std::numbers::pi / 2;
    gondola.label = shelf.name.empty() ? "Scaffale " + std::to_string(index + 1) : std::string(shelf.name);
  }
  return gondola;
}

StorePlan createSamplePlan() {
  StorePlan plan;
  plan.version = 1;
  plan.planSource = std::string(PLAN_SOURCE_FIGMA);
  plan.planWidth = REFERENCE_PLAN_WIDTH;
  plan.planHeight = REFERENCE_PLAN_HEIGHT;
  plan.gondolas.reserve(FIGMA_SHELVES.size());
  for (std::size_t index = 0; index < FIGMA_SHELVES.size(); ++index) {
    plan.gondolas.push_back(shelfToGondola(FIGMA_SHELVES[index], index));
  }
  PlanDoor entrance;
  entrance.id = std::string(ENTRANCE_DOOR_ID);
  entrance.wall.emplace("s");
  // Only x matters, since the door lies on the "s" wall.
  entrance.offset = mapPoint(ENTRANCE_BOARD_X, FIGMA_H).x;
  plan.doors.emplace().push_back(std::move(entrance));
  return plan;
}

}  // namespace lumaro::plan
