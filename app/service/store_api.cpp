/*
 * Loads and saves whole store snapshots, sends batches of operations and patches the store's
 * profile. Load and save run the returned snapshot through migrated, so callers get it in the
 * current form. A revision links the calls: the one a load, save or batch returned can go out as
 * the next write's expectedRevision, and a 409 then surfaces as a conflict error of its own type.
 * Other service errors stay as they are unless a batch gives them a meaning.
 */
#include "app/service/store_api.h"

#include <QDateTime>

#include "app/service/api_json.h"
#include "core/protocol/store_errors.h"
#include "core/protocol/user_error.h"
#include "core/store/migrate_snapshot.h"
#include "core/store/snapshot_reader.h"
#include "core/store/snapshot_wire.h"

namespace lumaro::app::service {
namespace {

using detail::bodyMember;
using detail::segment;
using app::toStdString;

QString storePath(const QString& storeId) { return "/stores/" + segment(storeId); }

// An answer that carries a snapshot: one level above it, as deep as a snapshot may be.
constexpr protocol::JsonLimits STORE_ANSWER_LIMITS{.maxDepth = lumaro::store::SNAPSHOT_MAX_DEPTH + 1};

// Gives none both for an absent snapshot and for one that migrateSnapshot does not accept. Load
// treats that as an error, while save falls back to what it sent. The migration is given the
// current time in milliseconds.
std::optional<lumaro::store::StoreSnapshot> migrated(const boost::json::value* snapshot) {
  if (!snapshot) return std::nullopt;
  return lumaro::store::migrateSnapshot(*snapshot, QDateTime::currentMSecsSinceEpoch());
}

}  // namespace

QCoro::Task<LoadedStore> apiLoadStore(ApiClient& api, QString storeId, const CancelToken* cancel) {
  const QString path = storePath(storeId);
  ApiRequest request;
  request.answerLimits = STORE_ANSWER_LIMITS;
  request.cancel = cancel;
  auto call = api.apiFetch(path, request);
  const auto answer = co_await std::move(call);
  auto snapshot = migrated(bodyMember(answer, "snapshot"));
  if (!snapshot) throw protocol::UserError(std::string(lumaro::store::INVALID_SNAPSHOT_MESSAGE));
  const auto* meta = bodyMember(answer, "storeMeta");
  LoadedStore loaded{std::move(*snapshot), std::nullopt,
                     protocol::revisionText(bodyMember(answer, "snapshotRevision"))};
  // The metadata is optional: when it is absent or not an object, the store still loads and
  // storeMeta stays none.
  if (meta && meta->is_object()) loaded.storeMeta = lumaro::store::storeMetaFromJson(meta);
  co_return loaded;
}

QCoro::Task<SavedStore> apiSaveStore(ApiClient& api, QString storeId, lumaro::store::StoreSnapshot snapshot,
                                     std::optional<std::string> expectedRevision, const CancelToken* cancel) {
  // The wire form is built from `snapshot` without moving it, because the value may still be
  // returned at the end.
  boost::json::object body{{"snapshot", lumaro::store::snapshotForApiWire(snapshot)}};
  if (expectedRevision) body["expectedRevision"] = *expectedRevision;
  auto request = detail::jsonRequest("PUT", body);
  request.answerLimits = STORE_ANSWER_LIMITS;
  request.cancel = cancel;
  const QString path = storePath(storeId);
  std::optional<boost::json::value> answer;
  try {
    auto call = api.apiFetch(path, request);
    answer = co_await std::move(call);
  } catch (const protocol::ApiError& error) {
    // Only the conflict gets its own type, so that callers can catch it apart from other failures;
    // the original error is carried inside.
    if (error.status() == 409) throw protocol::SnapshotConflictError(error);
    throw;
  }
  auto saved = migrated(bodyMember(answer, "snapshot"));
  // When the answer has no usable snapshot, the one just sent is returned as the saved state. The
  // revision is read from the answer in either case.
  co_return SavedStore{saved ? std::move(*saved) : std::move(snapshot),
                       protocol::revisionText(bodyMember(answer, "snapshotRevision"))};
}

QCoro::Task<StoreOpsAnswer> apiStoreOps(ApiClient& api, QString storeId, boost::json::array ops,
                                        std::optional<std::string> expectedRevision, const CancelToken* cancel) {
  boost::json::object body{{"ops", std::move(ops)}};
  if (expectedRevision) body["expectedRevision"] = *expectedRevision;
  auto request = detail::jsonRequest("POST", body);
  // The answer limits stay at their defaults, unlike in load and save, since no snapshot is read
  // from this answer.
  request.cancel = cancel;
  const QString path = storePath(storeId) + "/ops";
  std::optional<boost::json::value> answer;
  try {
    auto call = api.apiFetch(path, request);
    answer = co_await std::move(call);
  } catch (const protocol::ApiError& error) {
    // The order decides the type: 409 first, then 400 and 422 as a rejected batch, and only then
    // the test for a missing endpoint. A 400 can thus never be taken for an unavailable endpoint,
    // whatever its message says.
    if (error.status() == 409) throw protocol::StoreOpsConflictError(error);
    if (error.status() == 400 || error.status() == 422) throw protocol::StoreOpsRejectedError(error);
    if (protocol::isStoreOpsUnavailable(error.status(), error.what())) {
      throw protocol::StoreOpsUnavailableError(error);
    }
    throw;
  }
  StoreOpsAnswer result{protocol::revisionText(bodyMember(answer, "revision")), {}};
  // A missing or non-array "applied" leaves the result empty without an error, so check its size
  // before matching entries to operations.
  if (const auto* applied = bodyMember(answer, "applied"); applied && applied->is_array()) {
    result.applied = applied->get_array();
  }
  co_return result;
}

QCoro::Task<protocol::StoreProfile> apiPatchStoreProfile(ApiClient& api, QString storeId, StoreProfilePatch patch,
                                                         const CancelToken* cancel) {
  // An unset number is sent as JSON null, not left out. The return type is spelled out because the
  // two returns have different types.
  const auto number = [](const std::optional<double>& value) -> boost::json::value {
    if (!value) return nullptr;
    return *value;
  };
  boost::json::object body{{"name", toStdString(patch.name)},
                           {"address", detail::optionalText(patch.address)},
                           {"city", detail::optionalText(patch.city)},
                           {"lat", number(patch.lat)},
                           {"lng", number(patch.lng)},
                           {"storeKind", toStdString(patch.storeKind)}};
  // These two are left out when unset, unlike the members above, which are present in each patch:
  // an unset lat gives "lat": null, an unset isActive gives no member at all.
  if (patch.isActive) body["isActive"] = *patch.isActive;
  if (patch.storeAvatarUrl) body["storeAvatarUrl"] = toStdString(*patch.storeAvatarUrl);
  auto request = detail::jsonRequest("PATCH", body);
  request.cancel = cancel;
  const QString path = storePath(storeId) + "/profile";
  auto call = api.apiFetch(path, request);
  const auto answer = co_await std::move(call);
  co_return protocol::storeProfileFromJson(bodyMember(answer, "store"));
}

}  // namespace lumaro::app::service
