/*
 * Answers yes-or-no questions about a plan from its source tag and fixtures, without changing it.
 */
#include "core/plan/plan_status.h"

#include <algorithm>
#include <string_view>

#include "core/plan/fixture_kinds.h"
#include "core/plan/plan_sources.h"

namespace lumaro::plan {
namespace {

constexpr std::size_t MAX_SEED_FIXTURES = 8;

// "gond-" followed by one or more digits: the ids early versions generated.
bool isSeedFixtureId(const std::optional<std::string>& id) {
  constexpr std::string_view PREFIX = "gond-";
  // The bare prefix is refused here because all_of is true for an empty range.
  if (!id || !id->starts_with(PREFIX) || id->size() == PREFIX.size()) return false;
  return std::all_of(id->begin() + PREFIX.size(), id->end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool isPlanReady(const StorePlan* plan) { return plan != nullptr && !plan->gondolas.empty(); }

bool hasAuthoredLayout(const StorePlan* plan) {
  if (plan == nullptr) return false;
  // Only the svg-import tag settles this by itself; a plan with another tag needs a wall or a
  // positive depth.
  if (plan->planSource && plan->planSource->starts_with("svg-import")) return true;
  return std::any_of(plan->gondolas.begin(), plan->gondolas.end(), [](const Gondola& gondola) {
    return gondola.type == FIXTURE_TYPE_WALL || (gondola.depth && *gondola.depth > 0);
  });
}

bool shouldReplaceWithSamplePlan(const StorePlan& plan) {
  const std::string_view source = plan.planSource ? std::string_view(*plan.planSource) : PLAN_SOURCE_LEGACY_SEED;
  if (isAuthoredPlanSource(source)) return false;
  // Must come before the legacy check, so that a legacy plan without fixtures is kept.
  if (source == PLAN_SOURCE_EMPTY || plan.gondolas.empty()) return false;
  if (source == PLAN_SOURCE_LEGACY_SEED) return true;
  // With any other tag, "gond-1" to "gond-8" are replaced, while a ninth fixture or a single id
  // such as "gond-a" keeps the plan.
  return plan.gondolas.size() <= MAX_SEED_FIXTURES &&
         std::all_of(plan.gondolas.begin(), plan.gondolas.end(),
                     [](const Gondola& gondola) { return isSeedFixtureId(gondola.id); });
}

}  // namespace lumaro::plan
