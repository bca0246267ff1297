// Questions asked of a whole plan: can it be shown, does it carry its own
// layout, and is it an outdated seed that the sample plan replaces.
#pragma once

#include "core/plan/store_plan.h"

namespace lumaro::plan {

// There is a plan and it has at least one fixture.
bool isPlanReady(const StorePlan* plan);

// The plan brings its own walls and is framed on its content: it was
// imported from a plan file, or it has walls or fixtures with a depth.
bool hasAuthoredLayout(const StorePlan* plan);

// A normalised plan left by early versions (not authored, not empty, and
// tagged "legacy-seed" or made only of up to 8 "gond-<n>" fixtures) gives way
// to a fresh sample plan when the store loads.
bool shouldReplaceWithSamplePlan(const StorePlan& plan);

}  // namespace lumaro::plan
