// Every snapshot received from the service passes through migrateSnapshot
// before anything else reads it: older member names are mapped, defaults
// filled in and unknown members dropped.
#pragma once

#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>

#include "core/store/snapshot.h"

namespace lumaro::store {

// None when the value is not an object, has no `storeId` (a non-empty text;
// a number counts as its digits) or has no `plan` object; callers then report
// INVALID_SNAPSHOT_MESSAGE. Bad members never fail the whole: they are
// defaulted or dropped. `nowMs` makes new product ids and the `updatedAt` of
// a snapshot that has none. Never throws.
std::optional<StoreSnapshot> migrateSnapshot(const boost::json::value& stored, std::int64_t nowMs);

}  // namespace lumaro::store
