// A store's snapshot, its operation batches and its profile.
#pragma once

#include <QString>
#include <boost/json/array.hpp>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>

#include "app/service/api_client.h"
#include "core/protocol/wire_records.h"
#include "core/store/snapshot.h"
#include "core/store/store_meta.h"

namespace lumaro::app::service {

struct LoadedStore {
  lumaro::store::StoreSnapshot snapshot;
  std::optional<lumaro::store::StoreMeta> storeMeta;
  std::optional<std::string> snapshotRevision;
};

struct SavedStore {
  lumaro::store::StoreSnapshot snapshot;
  std::optional<std::string> snapshotRevision;
};

struct StoreOpsAnswer {
  std::optional<std::string> revision;
  boost::json::array applied;  // one entry per operation, in order
};

struct StoreProfilePatch {
  QString name;
  std::optional<QString> address;  // null when empty
  std::optional<QString> city;     // null when empty
  std::optional<double> lat;       // null when there is no address
  std::optional<double> lng;
  QString storeKind;
  std::optional<bool> isActive;           // sent only by owners
  std::optional<QString> storeAvatarUrl;  // sent only when the logo changed
};

// Each call takes the `cancel` of ApiRequest: when it fires, the request is
// aborted and the call throws Cancelled. None: the call runs to its end.

// Fails with UserError INVALID_SNAPSHOT_MESSAGE when the snapshot does not migrate.
QCoro::Task<LoadedStore> apiLoadStore(ApiClient& api, QString storeId, const CancelToken* cancel = nullptr);
// `expectedRevision` is left out of the body when unknown. A 409 fails with
// SnapshotConflictError.
QCoro::Task<SavedStore> apiSaveStore(ApiClient& api, QString storeId, lumaro::store::StoreSnapshot snapshot,
                                     std::optional<std::string> expectedRevision,
                                     const CancelToken* cancel = nullptr);
// `ops` are StoreOp values in their JSON form. 409 → StoreOpsConflictError,
// 400/422 → StoreOpsRejectedError, no endpoint → StoreOpsUnavailableError.
QCoro::Task<StoreOpsAnswer> apiStoreOps(ApiClient& api, QString storeId, boost::json::array ops,
                                        std::optional<std::string> expectedRevision,
                                        const CancelToken* cancel = nullptr);
// The answer's `store`: the profile's members only; merge it into the store
// list's entry (protocol::withStoreProfile) rather than replace the entry.
QCoro::Task<protocol::StoreProfile> apiPatchStoreProfile(ApiClient& api, QString storeId, StoreProfilePatch patch,
                                                         const CancelToken* cancel = nullptr);

}  // namespace lumaro::app::service
