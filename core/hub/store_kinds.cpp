/*
 * Matches kinds against STORE_KIND_LABELS exactly, case included.
 */
#include "core/hub/store_kinds.h"

#include <algorithm>

namespace lumaro::hub {

bool isStoreKind(std::string_view value) {
  return std::any_of(STORE_KIND_LABELS.begin(), STORE_KIND_LABELS.end(),
                     [value](const StoreKindLabel& entry) { return entry.kind == value; });
}

std::string_view normalizeStoreKind(std::string_view value) {
  // A known value comes back as the caller's own view, so its text must outlive the result.
  return isStoreKind(value) ? value : DEFAULT_STORE_KIND;
}

}  // namespace lumaro::hub
