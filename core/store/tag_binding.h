// Binding labels to products inside a snapshot draft: the rules shared by the
// label operations and the catalogue import. Internal to core/store.
#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/store/snapshot.h"
#include "core/store/snapshot_draft.h"
#include "core/store/store_ops.h"

namespace lumaro::store {

// Sets a typed text member of a label; a stored value of another kind kept
// under the same name goes, so the label is written with the new value.
void setTagText(EslTag& tag, OptionalText EslTag::*member, std::string_view name, OptionalText value);

// The design's id, layout key and name become the label's `designTemplateId`,
// `layoutKey` and `template` (a member the design lacks is removed).
void applyDesignToTag(EslTag& tag, const boost::json::object& design);

// Every label bound to the product is unbound.
void unbindProduct(SnapshotDraft& draft, std::string_view productId);

// The effect of the upsertProductDevice operation (bind a device code to a product).
void upsertProductDevice(SnapshotDraft& draft, const ops::UpsertProductDevice& op, std::int64_t nowMs);

}  // namespace lumaro::store
