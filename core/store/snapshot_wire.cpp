/*
 * Builds the JSON tree from an adjusted copy of the plan, then adds the former members from the
 * same departments and catalogue, so that both names carry the same data.
 */
#include "core/store/snapshot_wire.h"

#include "core/store/json_value_builder.h"
#include "core/store/snapshot_emit.h"

namespace lumaro::store {

boost::json::value snapshotForApiWire(const StoreSnapshot& snapshot) {
  // The fixtures are changed in a copy because the snapshot is const; a snapshot without a plan
  // sends a default one.
  plan::StorePlan wirePlan = snapshot.plan ? *snapshot.plan : plan::StorePlan{};
  for (auto& gondola : wirePlan.gondolas) {
    // Migrated plans carry no `category`; a legacy one still counts when there is no repartoId.
    if (!gondola.repartoId && gondola.category) gondola.repartoId = gondola.category;
    if (gondola.repartoId) gondola.category = gondola.repartoId;
  }

  JsonValueBuilder out;
  out.beginObject();
  emit::snapshotMembers(out, snapshot, &wirePlan);
  out.key("categories");
  emit::list(out, snapshot.repartos, [](JsonValueBuilder& w, const Reparto& item) { emit::reparto(w, item); });
  out.key("productsByCategory");
  emit::productsByReparto(out, snapshot.productsByReparto);
  out.endObject();
  return out.release();
}

}  // namespace lumaro::store
