// The snapshot as the store service receives it in a whole-snapshot save.
#pragma once

#include <boost/json/value.hpp>

#include "core/store/snapshot.h"

namespace lumaro::store {

// The snapshot's JSON with what services that still read the former names
// need: `categories` (the departments again), `productsByCategory` (the
// catalogue again) and, in the plan, each fixture's department under both
// `repartoId` and `category`.
boost::json::value snapshotForApiWire(const StoreSnapshot& snapshot);

}  // namespace lumaro::store
