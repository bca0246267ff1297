/*
 * Turns a list of operations into a store's next revision: the stored text is parsed,
 * applyOpsBatch() works on the result, and the new snapshot is written back as text. The
 * StoreCommit returned carries the revision and outcome that commitEvent() later turns into an
 * event.
 */
#include "server/store_commit.h"

#include <stdexcept>

#include "core/store/snapshot_json.h"
#include "core/store/snapshot_reader.h"
#include "server/http_json.h"
#include "server/store_writes.h"

namespace lumaro::server {

store::StoreSnapshot readStoredSnapshot(const std::string& storeId, const ServiceData::StoredSnapshot& stored,
                                        std::int64_t nowMs) {
  auto snapshot = store::readSnapshotText(stored.text, nowMs, requestJsonLimits());
  if (!snapshot) throw std::runtime_error("stored snapshot of " + storeId + " cannot be read");
  return std::move(*snapshot);
}

StoreCommit writeStoreOps(ServiceData& data, const std::string& storeId, const ServiceData::StoredSnapshot& stored,
                          const std::vector<store::StoreOp>& ops, std::int64_t nowMs) {
  const auto current = readStoredSnapshot(storeId, stored, nowMs);
  // `stored` must have been read in the caller's transaction, otherwise a change made since then
  // would be overwritten.
  auto outcome = applyOpsBatch(current, ops, nowMs);
  // Set before the write, so that both the text and the facts derived from it carry this store's
  // id.
  outcome.snapshot.storeId = storeId;
  const auto revision =
      data.writeSnapshot(storeId, store::writeSnapshotText(outcome.snapshot), snapshotFacts(outcome.snapshot));
  return {revision, std::move(outcome)};
}

StoreRevisionEvent commitEvent(const std::string& storeId, const std::string& actor, std::string clientId,
                               StoreCommit commit) {
  // The ids and kinds are moved out of the commit; the snapshot itself does not travel with the
  // event.
  return {storeId,        commit.revision, actor, std::move(commit.outcome.productIds), std::move(commit.outcome.kinds),
          std::move(clientId)};
}

}  // namespace lumaro::server
