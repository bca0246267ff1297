// A snapshot written as JSON: members in the stored order (version, storeId,
// storeName, storePlan, storeAvatarUrl, templateId, plan, repartos,
// productsByReparto, eslTags, designTemplates, deviceProfiles, eslTemplates,
// enqueuedPrices, updatedAt); optional members only when present.
#pragma once

#include <boost/json/value.hpp>
#include <string>

#include "core/store/json_text_writer.h"
#include "core/store/snapshot.h"

namespace lumaro::store {

boost::json::value snapshotToJson(const StoreSnapshot& snapshot);

// Compact text; numbers as JavaScript writes them. Reading this text back
// (readSnapshotText) and writing again gives the same bytes.
std::string writeSnapshotText(const StoreSnapshot& snapshot);
void writeSnapshotText(const StoreSnapshot& snapshot, JsonTextWriter& out);

}  // namespace lumaro::store
