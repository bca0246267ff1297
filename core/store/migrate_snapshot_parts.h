// The migration with some lists already read, for the streaming snapshot
// reader, which reads the big lists item by item instead of as one JSON tree.
// Internal to core/store.
#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/store/snapshot.h"

namespace lumaro::store::detail {

// A part given here replaces the reading of the stored member of that name,
// which then holds an empty placeholder of the same kind (object or array).
struct ReadParts {
  std::optional<ProductsByReparto> productsByReparto;
  std::optional<ProductsByReparto> productsByCategory;
  std::optional<std::vector<EslTag>> eslTags;
};

std::optional<StoreSnapshot> migrateSnapshotObject(const boost::json::object& stored, ReadParts parts,
                                                   std::int64_t nowMs);

}  // namespace lumaro::store::detail
