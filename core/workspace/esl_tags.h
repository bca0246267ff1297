// The rules of labels (ESL tags) in the workspace: a new label, the design a
// label shows, the free labels of a type, each product's department, the type
// a product row offers, the list's type and design edits, and the bindings
// the assign-tags mode remembers and restores.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "core/store/design_templates.h"
#include "core/store/snapshot.h"
#include "core/store/store_ops.h"

namespace lumaro::workspace {

// ---- new labels ----

struct NewTagOptions {
  std::string deviceType;
  std::string templateName;
};
// {newId("tag"), trimmed code, no product, type trimmed or "ESL-35BWRY",
// template trimmed or "ESL-35 Product"}. An empty code is allowed: the
// devices panel adds an empty row and the user types the code.
store::EslTag buildEslTag(std::string_view code, const NewTagOptions& options, std::int64_t nowMs);

// ---- designs ----

// The design the devices panel shows for a label: its own design id, else the
// id of the design (among all) named like its template, else the operational
// design of the first listed design's type, else the first listed design; "" when none.
std::string resolveDesignTemplateId(const store::EslTag& tag, std::span<const boost::json::object* const> designsOfType,
                                    const boost::json::array& allDesigns);

// ---- labels and products ----

// Text order where runs of digits compare as numbers ("2" < "10").
bool naturalLess(std::string_view a, std::string_view b);

// Labels with a code (trimmed, not empty) of the type (normalised) that are
// free or bound to `productId`, by code in natural order.
std::vector<store::EslTag> unusedTagsOfType(std::span<const store::EslTag> tags, std::string_view type,
                                            std::string_view productId);

struct ProductReparto {
  std::string repartoId;
  std::string repartoLabel;  // the department's label, else its id
  std::string repartoIcon;   // its trimmed icon, else "📦"
  friend bool operator==(const ProductReparto&, const ProductReparto&) = default;
};
std::unordered_map<std::string, ProductReparto> buildProductRepartoMap(const store::ProductsByReparto& productsByReparto,
                                                                       std::span<const store::Reparto> repartos);

// The type a product row shows: its label's (normalised), else the type chosen
// in the row and not yet applied, else the product's preferred type; normalised.
std::string effectiveDeviceType(const store::EslTag* productTag, std::optional<std::string_view> chosenInRow,
                                const store::Product* product);

// ---- price types ----

struct PriceTypeOption {
  std::string_view value;
  std::string_view label;
};
inline constexpr std::array<PriceTypeOption, 2> PRODUCT_PRICE_TYPE_OPTIONS{{{"default", "Predefinito"},
                                                                            {"promo", "Promo"}}};

// ---- the list's label edits ----

// Changing a row's device type: the product's preference when it differs
// (blank counts as empty), and the label to unbind when its type is another.
struct DeviceTypeChange {
  std::string type;  // normalised
  std::optional<std::string> preferredDeviceType;
  std::optional<std::string> unassignTagId;
  friend bool operator==(const DeviceTypeChange&, const DeviceTypeChange&) = default;
};
DeviceTypeChange listDeviceTypeChange(const store::Product& product, const store::EslTag* productTag,
                                      std::string_view type);

// Choosing a row's design: the three design members to write on the label;
// none without a label, for a design not of the label's type, or when the
// label already shows it.
std::optional<store::TagPatch> listTemplateChange(const store::EslTag* productTag, const boost::json::array& designs,
                                                  std::string_view designId);

// Whether a changed device code makes the label stale: the trimmed code is
// not empty and differs from the previous label's code.
bool deviceCodeChangeMarksLabel(std::string_view code, const store::EslTag* previousTag);

// ---- the assign-tags mode ----

// The six members that bind a label, as remembered.
struct TagBinding {
  store::OptionalText productId;
  store::OptionalText eslCode;
  store::OptionalText deviceType;
  store::OptionalText templateName;
  store::OptionalText designTemplateId;
  store::OptionalText layoutKey;
  friend bool operator==(const TagBinding&, const TagBinding&) = default;
};
using RememberedBindings = std::unordered_map<std::string, TagBinding>;  // by tag id

TagBinding bindingOf(const store::EslTag& tag);
RememberedBindings rememberBindings(std::span<const store::EslTag> tags);
// A label not remembered is bound, or a remembered one's binding differs.
bool hasAssignTagsChanges(const RememberedBindings& remembered, std::span<const store::EslTag> tags);
// What cancelling sends: the new bound labels unbound, the changed ones given
// their six members back (a member absent then is removed); labels deleted
// meanwhile stay deleted. One update per label, in the labels' order.
std::vector<store::ops::UpdateEslTag> assignTagsRestoreOps(const RememberedBindings& remembered,
                                                           std::span<const store::EslTag> tags);

// The assign button while the mode is on: it leaves the mode (as a cancel)
// only without changes; with changes it does nothing.
enum class AssignButtonAction { Enter, Leave, Nothing };
AssignButtonAction assignButtonAction(bool modeOn, bool hasChanges);

}  // namespace lumaro::workspace
