// Replacing a store's plan by an imported one without losing the departments
// already given to its fixtures.
#pragma once

#include "core/plan/store_plan.h"

namespace lumaro::plan {

// The incoming plan, where each fixture whose id matches a current fixture
// keeps the current department (with its label and icon when the incoming
// fixture has none) if it has no department of its own, and the current shape
// and side when it has none. The incoming plan decides which fixtures exist.
StorePlan mergePlanPreservingAssignments(const StorePlan& current, const StorePlan& incoming);

}  // namespace lumaro::plan
