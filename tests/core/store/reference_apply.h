// A plain applier of store operations, written to be read rather than to be
// fast: lists searched from the front, no indexes, no sharing, every part
// copied. The randomized tests hold applySnapshotOpsLocal against it.
//
// It knows the operations on products, the queue and the labels' bindings
// (the ones the fast paths serve); any other operation throws
// std::invalid_argument, so a test cannot pass by skipping one.
#pragma once

#include <cstdint>
#include <span>

#include "core/store/snapshot.h"
#include "core/store/store_ops.h"

namespace lumaro::store::reference {

StoreSnapshot applyOps(const StoreSnapshot& snapshot, std::span<const StoreOp> ops, std::int64_t nowMs);

}  // namespace lumaro::store::reference
