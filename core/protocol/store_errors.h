// The failures of snapshot saves and operation batches that change what the
// caller does next. Each keeps the ApiError's message, status and body.
#pragma once

#include <boost/json/array.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/protocol/api_error.h"

namespace lumaro::protocol {

// The service's revision is no longer the one the client sent.
class SnapshotConflictError : public ApiError {
 public:
  explicit SnapshotConflictError(const ApiError& error);
  const char* name() const { return "SnapshotConflictError"; }
  // The answer's `currentRevision` as text (a number is converted); none
  // for any other value.
  const std::optional<std::string>& currentRevision() const { return currentRevision_; }

 private:
  std::optional<std::string> currentRevision_;
};

// A batch refused with 409. The protocol gives 409 a meaning only for a whole
// save, so this is not a SnapshotConflictError: most services mean that
// `expectedRevision` is stale, and the caller may fetch the store again and
// send the batch anew. `currentRevision` is read as for a save's conflict.
class StoreOpsConflictError : public ApiError {
 public:
  explicit StoreOpsConflictError(const ApiError& error);
  const char* name() const { return "StoreOpsConflictError"; }
  const std::optional<std::string>& currentRevision() const { return currentRevision_; }

 private:
  std::optional<std::string> currentRevision_;
};

// The service refused a batch of operations.
class StoreOpsRejectedError : public ApiError {
 public:
  explicit StoreOpsRejectedError(const ApiError& error);
  const char* name() const { return "StoreOpsRejectedError"; }
  // The answer's `errors` array, passed on as it came (empty when missing).
  const boost::json::array& errors() const { return errors_; }

 private:
  boost::json::array errors_;
};

// The service has no operations endpoint; the caller saves the whole snapshot.
class StoreOpsUnavailableError : public ApiError {
 public:
  explicit StoreOpsUnavailableError(const ApiError& error) : ApiError(error) {}
  const char* name() const { return "StoreOpsUnavailableError"; }
};

// Status 404, or a message that is "not found" in any letter case with any
// white space (or none) around and between the words.
bool isStoreOpsUnavailable(int status, std::string_view message);

// The presign call failed because the service has no object storage: status
// 503 or a message containing "Object storage non configurato" (any case).
bool needsLocalMediaUpload(int status, std::string_view message);

inline constexpr char STORAGE_UPLOAD_FAILED[] = "Caricamento immagine fallito (storage)";

}  // namespace lumaro::protocol
