// Applying operations to a store's stored snapshot: every server-side change
// of the catalogue or the queue (station results, integration pushes, review
// approvals) goes through the same core rules as the clients' batches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/store/store_ops.h"
#include "server/event_hub.h"
#include "server/service_data.h"
#include "server/store_ops_batch.h"

namespace lumaro::server {

struct StoreCommit {
  std::int64_t revision = 0;
  OpsBatchOutcome outcome;
};

// Applies `ops` to `stored` and writes the result as the store's next
// revision. Call inside a transaction; publish the event after committing.
StoreCommit writeStoreOps(ServiceData& data, const std::string& storeId, const ServiceData::StoredSnapshot& stored,
                          const std::vector<store::StoreOp>& ops, std::int64_t nowMs);

// The store's snapshot, read for a change; throws when the stored text cannot be read.
store::StoreSnapshot readStoredSnapshot(const std::string& storeId, const ServiceData::StoredSnapshot& stored,
                                        std::int64_t nowMs);

// The live event of a commit, from `actor` (a user id, or "integration") and
// the writing program instance `clientId` (empty when not named).
StoreRevisionEvent commitEvent(const std::string& storeId, const std::string& actor, std::string clientId,
                               StoreCommit commit);

}  // namespace lumaro::server
