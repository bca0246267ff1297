// Applying a batch of store operations to the client's own copy of the store,
// after the service has accepted the same batch.
#pragma once

#include <cstdint>
#include <span>

#include "core/store/snapshot.h"
#include "core/store/store_ops.h"

namespace lumaro::store {

// A new snapshot with the operations applied in order; the input is never
// modified and shares every part the batch did not touch. Never fails:
// operations on missing products, labels or departments are skipped.
// Catalogue and tag imports have no local effect (the service computes them).
// `nowMs` stamps `updatedAt` and names labels made without an id.
StoreSnapshot applySnapshotOpsLocal(const StoreSnapshot& snapshot, std::span<const StoreOp> ops, std::int64_t nowMs);

// The product with the patch's members written over its own, read as the
// snapshot reads products: a null or unreadable member is removed, a text
// sent as a number keeps its digits, `priceOriginal` falls back to `price`,
// `priceChangedAt`, `preferredDeviceType`, `priceType` and `attributes` keep
// only the values the snapshot keeps. `id` and unknown members are ignored.
void applyProductPatch(Product& product, const ProductPatch& patch);

// The label with the patch's members written over its own; null removes a
// member (so `productId: null` unbinds). `id` is ignored.
void applyTagPatch(EslTag& tag, const TagPatch& patch);

}  // namespace lumaro::store
