// Bringing a stored plan to the current model: defaults for the plan's own
// members and the department of each fixture under its current name.
#pragma once

#include <boost/json/value.hpp>

#include "core/plan/store_plan.h"

namespace lumaro::plan {

inline constexpr double DEFAULT_PLAN_VERSION = 1;
inline constexpr double DEFAULT_PLAN_WIDTH = 960;
inline constexpr double DEFAULT_PLAN_HEIGHT = 640;

// Applied to every plan loaded, imported or saved. The result always has
// typed version, planSource, planWidth and planHeight and real lists of
// fixtures and doors; every other member is carried along unchanged. Members
// are written in the model's order (known ones first), not as stored.
StorePlan normalizePlan(const StorePlan& stored);
StorePlan normalizePlan(const boost::json::value& stored);

// Only the fixture step: each fixture's legacy `category` folded into
// `repartoId` (in its place). `gondolas` that is not a list counts as empty;
// the rest of the plan, its member order included, is kept as it is.
StorePlan migratePlanGondolas(const StorePlan& stored);

}  // namespace lumaro::plan
