/*
 * Turns a failed batch's exception into the user's text, testing for the missing endpoint first so
 * that error's own wording stays hidden.
 */
#include "core/store/store_ops_errors.h"

#include "core/protocol/api_error.h"
#include "core/protocol/store_errors.h"
#include "core/store/price.h"

namespace lumaro::store {

bool isStoreOpsUnavailable(const std::exception& error) {
  const auto* api = dynamic_cast<const protocol::ApiError*>(&error);
  // Another exception type saying "not found" stops here, its text unexamined.
  if (api == nullptr) return false;
  return protocol::isStoreOpsUnavailable(api->status(), api->what());
}

std::string storeOpsUserMessage(const std::exception& error) {
  if (isStoreOpsUnavailable(error)) return std::string(STORE_OPS_UNAVAILABLE_MESSAGE);
  const std::string_view message = error.what();
  // Trimming only tests for blankness; the message is returned with its outer spaces.
  if (!trimWhitespace(message).empty()) return std::string(message);
  return std::string(STORE_OPS_FAILED_MESSAGE);
}

}  // namespace lumaro::store
