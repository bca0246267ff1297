/*
 * Starts from a copy of the incoming plan and fills gaps in its fixtures from the current fixture
 * with the same id. Fixtures without an id, or with an unknown one, pass through unchanged.
 */
#include "core/plan/plan_merge.h"

#include <string_view>
#include <unordered_map>

#include "core/plan/fixture_labels.h"

namespace lumaro::plan {
namespace {

using TextField = std::optional<std::string> Gondola::*;

// A member stored with another type still counts as present.
bool isPresent(const Gondola& gondola, TextField field, std::string_view name) {
  return (gondola.*field).has_value() || gondola.extra.contains(name);
}

void takeWhenAbsent(Gondola& target, const Gondola& source, TextField field, std::string_view name) {
  if (!isPresent(target, field, name)) target.*field = source.*field;
}

}  // namespace

StorePlan mergePlanPreservingAssignments(const StorePlan& current, const StorePlan& incoming) {
  // Keys and pointers refer into `current`, so nothing is copied. When two current fixtures share
  // an id, emplace keeps the first.
  std::unordered_map<std::string_view, const Gondola*> currentById;
  for (const auto& gondola : current.gondolas) {
    if (gondola.id) currentById.emplace(*gondola.id, &gondola);
  }
  StorePlan merged = incoming;
  for (auto& gondola : merged.gondolas) {
    if (!gondola.id) continue;
    const auto found = currentById.find(*gondola.id);
    if (found == currentById.end()) continue;
    const Gondola& previous = *found->second;
    // Label and icon travel only with the department: an incoming fixture with a department of its
    // own must not show the previous one's label.
    if (!hasRepartoAssignment(&gondola) && hasRepartoAssignment(&previous)) {
      gondola.repartoId = previous.repartoId;
      takeWhenAbsent(gondola, previous, &Gondola::label, "label");
      takeWhenAbsent(gondola, previous, &Gondola::icon, "icon");
    }
    takeWhenAbsent(gondola, previous, &Gondola::fixture, "fixture");
    takeWhenAbsent(gondola, previous, &Gondola::side, "side");
  }
  return merged;
}

}  // namespace lumaro::plan
