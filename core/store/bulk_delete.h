// A run of product deletions applied in one pass over the store rather than
// one lookup each: removing most of a large catalogue then walks products,
// labels and queue in order instead of building indexes and jumping around
// them. Internal to core/store.
#pragma once

#include <cstddef>
#include <span>

#include "core/store/snapshot_draft.h"
#include "core/store/store_ops.h"

namespace lumaro::store {

// Runs shorter than this are cheaper one operation at a time.
inline constexpr std::size_t ONE_PASS_DELETE_MIN_RUN = 16;

// `run` holds deleteProduct operations only. Applies them with the same
// result as one by one and returns true, unless an id of the run belongs to
// more than one product (then each operation's department hint decides which
// one goes): then it changes nothing and returns false.
bool deleteProductsInOnePass(SnapshotDraft& draft, std::span<const StoreOp> run);

}  // namespace lumaro::store
