/*
 * Wraps the shared member list in one object and sends it to either a value builder or a text
 * writer. Both forms therefore have the same members in the same order, and neither can drift from
 * the other.
 */
#include "core/store/snapshot_json.h"

#include "core/store/json_value_builder.h"
#include "core/store/snapshot_emit.h"

namespace lumaro::store {

boost::json::value snapshotToJson(const StoreSnapshot& snapshot) {
  JsonValueBuilder builder;
  builder.beginObject();
  emit::snapshotMembers(builder, snapshot);
  builder.endObject();
  return builder.release();
}

void writeSnapshotText(const StoreSnapshot& snapshot, JsonTextWriter& out) {
  out.beginObject();
  emit::snapshotMembers(out, snapshot);
  out.endObject();
}

std::string writeSnapshotText(const StoreSnapshot& snapshot) {
  std::string text;
  JsonTextWriter writer(text);
  writeSnapshotText(snapshot, writer);
  return text;
}

}  // namespace lumaro::store
