/*
 * Sorts service failures into those the caller can act on, either by reading extra details out of
 * the answer's body into a typed error or by judging status and message. The constructors copy the
 * given ApiError and tolerate a missing or oddly shaped body, leaving the detail empty.
 */
#include "core/protocol/store_errors.h"

#include <algorithm>
#include <cctype>

#include "core/protocol/wire_records.h"

namespace lumaro::protocol {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::optional<std::string> currentRevisionOf(const ApiError& error) {
  // There may be no body at all, and dereferencing an empty optional is undefined.
  if (!error.body()) return std::nullopt;
  return revisionText(member(&*error.body(), "currentRevision"));
}

boost::json::array errorsOf(const ApiError& error) {
  if (!error.body()) return {};
  const auto* errors = member(&*error.body(), "errors");
  if (!errors || !errors->is_array()) return {};
  // Returns a copy, so the new error does not depend on the one it was built from.
  return errors->get_array();
}

}  // namespace

SnapshotConflictError::SnapshotConflictError(const ApiError& error)
    : ApiError(error), currentRevision_(currentRevisionOf(error)) {}

StoreOpsConflictError::StoreOpsConflictError(const ApiError& error)
    : ApiError(error), currentRevision_(currentRevisionOf(error)) {}

StoreOpsRejectedError::StoreOpsRejectedError(const ApiError& error) : ApiError(error), errors_(errorsOf(error)) {}

bool isStoreOpsUnavailable(int status, std::string_view message) {
  if (status == 404) return true;
  while (!message.empty() && isSpace(message.front())) message.remove_prefix(1);
  while (!message.empty() && isSpace(message.back())) message.remove_suffix(1);
  std::string lowered(message.size(), '\0');
  std::transform(message.begin(), message.end(), lowered.begin(), lower);
  std::string_view rest = lowered;
  // After "not" only white space may precede "found": "Not  Found" and "notfound" match, "store
  // not found" does not.
  if (!rest.starts_with("not")) return false;
  rest.remove_prefix(3);
  while (!rest.empty() && isSpace(rest.front())) rest.remove_prefix(1);
  return rest == "found";
}

bool needsLocalMediaUpload(int status, std::string_view message) {
  if (status == 503) return true;
  // Must stay in lower case, as it is searched for in the lowered message.
  constexpr std::string_view needle = "object storage non configurato";
  std::string lowered(message.size(), '\0');
  std::transform(message.begin(), message.end(), lowered.begin(), lower);
  return lowered.find(needle) != std::string::npos;
}

}  // namespace lumaro::protocol
