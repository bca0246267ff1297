#include "core/plan/normalize_plan.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "core/plan/plan_sources.h"

namespace lumaro::plan {
namespace {

namespace json = boost::json;

// Boost's object::erase fills the hole with the last member; rebuilding keeps the order.
json::object withoutMember(const json::object& object, std::string_view key) {
  json::object kept;
  kept.reserve(object.size());
  for (const auto& member : object) {
    if (member.key() != key) kept.emplace(member.key(), member.value());
  }
  return kept;
}

// The department keeps its current name when that is present at all (even
// empty or of another type); otherwise the legacy one moves over.
Gondola foldCategory(Gondola gondola) {
  const bool hasReparto = gondola.repartoId.has_value() || gondola.extra.contains("repartoId");
  const auto* storedCategory = gondola.extra.if_contains("category");
  if (!hasReparto) {
    if (gondola.category) {
      gondola.repartoId = std::move(gondola.category);
    } else if (storedCategory != nullptr) {
      gondola.extra.emplace("repartoId", *storedCategory);
    }
    std::replace(gondola.storedOrder.begin(), gondola.storedOrder.end(), std::string("category"),
                 std::string("repartoId"));
  }
  gondola.category.reset();
  if (storedCategory != nullptr) gondola.extra = withoutMember(gondola.extra, "category");
  return gondola;
}

// A list entry that is not an object describes no fixture or door: it is left out.
template <class Item, class Convert>
std::vector<Item> objectEntries(const json::value& stored, Convert convert) {
  std::vector<Item> items;
  if (const auto* list = stored.if_array()) {
    for (const auto& entry : *list) {
      if (entry.is_object()) items.push_back(convert(entry));
    }
  }
  return items;
}

std::vector<Gondola> migratedGondolas(const StorePlan& stored) {
  std::vector<Gondola> gondolas = stored.gondolasAsStored
                                      ? objectEntries<Gondola>(*stored.gondolasAsStored, gondolaFromJson)
                                      : stored.gondolas;
  for (auto& gondola : gondolas) gondola = foldCategory(std::move(gondola));
  return gondolas;
}

bool isUsableSize(const std::optional<double>& size) { return size && !std::isnan(*size) && *size != 0; }

}  // namespace

StorePlan migratePlanGondolas(const StorePlan& stored) {
  StorePlan plan = stored;
  plan.gondolas = migratedGondolas(stored);
  plan.gondolasAsStored.reset();
  return plan;
}

StorePlan normalizePlan(const StorePlan& stored) {
  StorePlan plan = migratePlanGondolas(stored);
  if (plan.doorsAsStored) {
    plan.doors = objectEntries<PlanDoor>(*plan.doorsAsStored, doorFromJson);
    plan.doorsAsStored.reset();
  }
  if (!plan.doors) plan.doors.emplace();
  // The model's order from here on.
  plan.storedOrder.clear();
  for (auto& gondola : plan.gondolas) gondola.storedOrder.clear();
  for (auto& door : *plan.doors) door.storedOrder.clear();
  // A member of the wrong type gets the default, which replaces it.
  if (!plan.version || std::isnan(*plan.version)) plan.version = DEFAULT_PLAN_VERSION;
  if (!plan.planSource) plan.planSource = std::string(PLAN_SOURCE_LEGACY_SEED);
  if (!isUsableSize(plan.planWidth)) plan.planWidth = DEFAULT_PLAN_WIDTH;
  if (!isUsableSize(plan.planHeight)) plan.planHeight = DEFAULT_PLAN_HEIGHT;
  for (const std::string_view key : {"version", "planSource", "planWidth", "planHeight"}) {
    if (plan.extra.contains(key)) plan.extra = withoutMember(plan.extra, key);
  }
  return plan;
}

StorePlan normalizePlan(const json::value& stored) { return normalizePlan(planFromJson(stored)); }

}  // namespace lumaro::plan
