// Store operations: the small changes a client sends to the store service in
// one batch instead of a whole snapshot. Each kind is a plain struct that
// describes itself once — its wire name and its members — and the JSON form
// and equality are derived from that description.
#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "core/import/apply_column_mapping.h"
#include "core/import/tag_list.h"
#include "core/plan/store_plan.h"
#include "core/store/snapshot.h"

namespace lumaro::store {

// One member of an operation's description: its JSON name and where it lives.
template <class Owner, class T>
struct OpField {
  std::string_view name;
  T Owner::*member;
};

template <class Owner, class T>
constexpr OpField<Owner, T> opField(std::string_view name, T Owner::*member) {
  return {name, member};
}

// Product members to overwrite, as sent. A member whose value is null is
// removed from the product (a cleared field); `id` is never changed.
using ProductPatch = boost::json::object;
// Label members to overwrite; null removes the member (for `productId`: unbinds).
using TagPatch = boost::json::object;

// A member that may be absent, null or a text: absent leaves the value alone,
// null removes it.
using NullableText = std::optional<std::optional<std::string>>;

struct RepartoPatch {
  std::optional<std::string> label;
  std::optional<std::string> icon;
  static constexpr auto fields() {
    return std::tuple{opField("label", &RepartoPatch::label), opField("icon", &RepartoPatch::icon)};
  }
  friend bool operator==(const RepartoPatch&, const RepartoPatch&) = default;
};

struct StoreInfoPatch {
  std::optional<std::string> storeName;
  std::optional<std::string> storePlan;
  NullableText storeAvatarUrl;                 // null removes the logo
  std::optional<boost::json::value> templateId;  // read as a number; kept as sent
  static constexpr auto fields() {
    return std::tuple{opField("storeName", &StoreInfoPatch::storeName),
                      opField("storePlan", &StoreInfoPatch::storePlan),
                      opField("storeAvatarUrl", &StoreInfoPatch::storeAvatarUrl),
                      opField("templateId", &StoreInfoPatch::templateId)};
  }
  friend bool operator==(const StoreInfoPatch&, const StoreInfoPatch&) = default;
};

namespace detail {

// Equality derived from a description: member by member, shared parts by content.
template <class T>
bool sameMember(const T& a, const T& b);

template <class T>
bool sameMember(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) {
  return a == b || (a && b && *a == *b);
}

inline bool sameMember(const ProductsByReparto& a, const ProductsByReparto& b) { return sameProducts(a, b); }

template <class T>
bool sameMember(const T& a, const T& b) {
  if constexpr (requires { T::fields(); }) {
    return std::apply([&](const auto&... field) { return (sameMember(a.*(field.member), b.*(field.member)) && ...); },
                      T::fields());
  } else {
    return a == b;
  }
}

}  // namespace detail

namespace ops {

struct PatchProduct {
  static constexpr std::string_view KIND = "patchProduct";
  std::string productId;
  std::optional<std::string> repartoId;  // where to look first
  ProductPatch patch;
  static constexpr auto fields() {
    return std::tuple{opField("productId", &PatchProduct::productId), opField("repartoId", &PatchProduct::repartoId),
                      opField("patch", &PatchProduct::patch)};
  }
};

struct EnqueuePrice {
  static constexpr std::string_view KIND = "enqueuePrice";
  std::string productId;
  std::int64_t cents = 0;
  static constexpr auto fields() {
    return std::tuple{opField("productId", &EnqueuePrice::productId), opField("cents", &EnqueuePrice::cents)};
  }
};

struct DequeuePrice {
  static constexpr std::string_view KIND = "dequeuePrice";
  std::string productId;
  static constexpr auto fields() { return std::tuple{opField("productId", &DequeuePrice::productId)}; }
};

struct AddProduct {
  static constexpr std::string_view KIND = "addProduct";
  std::string repartoId;
  ProductPtr product;  // never null once read
  static constexpr auto fields() {
    return std::tuple{opField("repartoId", &AddProduct::repartoId), opField("product", &AddProduct::product)};
  }
};

struct DeleteProduct {
  static constexpr std::string_view KIND = "deleteProduct";
  std::string productId;
  std::optional<std::string> repartoId;  // where to look first
  static constexpr auto fields() {
    return std::tuple{opField("productId", &DeleteProduct::productId), opField("repartoId", &DeleteProduct::repartoId)};
  }
};

struct MoveProductToReparto {
  static constexpr std::string_view KIND = "moveProductToReparto";
  std::string productId;
  std::optional<std::string> fromRepartoId;  // where to look first
  std::string toRepartoId;
  static constexpr auto fields() {
    return std::tuple{opField("productId", &MoveProductToReparto::productId),
                      opField("fromRepartoId", &MoveProductToReparto::fromRepartoId),
                      opField("toRepartoId", &MoveProductToReparto::toRepartoId)};
  }
};

struct ImportProductsCatalog {
  static constexpr std::string_view KIND = "importProductsCatalog";
  std::vector<import::ProductImportRow> rows;
  static constexpr auto fields() { return std::tuple{opField("rows", &ImportProductsCatalog::rows)}; }
};

struct ReplaceProductCatalog {
  static constexpr std::string_view KIND = "replaceProductCatalog";
  ProductsByReparto productsByReparto;
  static constexpr auto fields() {
    return std::tuple{opField("productsByReparto", &ReplaceProductCatalog::productsByReparto)};
  }
};

struct ClearAllProducts {
  static constexpr std::string_view KIND = "clearAllProducts";
  static constexpr auto fields() { return std::tuple{}; }
};

struct AddEslTag {
  static constexpr std::string_view KIND = "addEslTag";
  std::shared_ptr<const EslTag> tag;  // never null once read
  static constexpr auto fields() { return std::tuple{opField("tag", &AddEslTag::tag)}; }
};

struct UpdateEslTag {
  static constexpr std::string_view KIND = "updateEslTag";
  std::string tagId;
  TagPatch patch;
  static constexpr auto fields() {
    return std::tuple{opField("tagId", &UpdateEslTag::tagId), opField("patch", &UpdateEslTag::patch)};
  }
};

struct AssignEslTag {
  static constexpr std::string_view KIND = "assignEslTag";
  std::string tagId;
  std::string productId;
  static constexpr auto fields() {
    return std::tuple{opField("tagId", &AssignEslTag::tagId), opField("productId", &AssignEslTag::productId)};
  }
};

struct UnassignEslTag {
  static constexpr std::string_view KIND = "unassignEslTag";
  std::string tagId;
  static constexpr auto fields() { return std::tuple{opField("tagId", &UnassignEslTag::tagId)}; }
};

struct DeleteEslTag {
  static constexpr std::string_view KIND = "deleteEslTag";
  std::string tagId;
  static constexpr auto fields() { return std::tuple{opField("tagId", &DeleteEslTag::tagId)}; }
};

struct DeleteEslTags {
  static constexpr std::string_view KIND = "deleteEslTags";
  std::vector<std::string> tagIds;
  static constexpr auto fields() { return std::tuple{opField("tagIds", &DeleteEslTags::tagIds)}; }
};

// Its four optional texts are OptionalText, as a label's are: as
// std::optional<std::string> they made this kind, and so every StoreOp, 232
// bytes (see the size check below).
struct UpsertProductDevice {
  static constexpr std::string_view KIND = "upsertProductDevice";
  std::string productId;
  std::string eslCode;  // trimmed; empty unbinds
  OptionalText deviceType;
  OptionalText templateName;  // member `template`
  OptionalText designTemplateId;
  OptionalText newTagId;  // the id of a label this operation creates
  static constexpr auto fields() {
    return std::tuple{opField("productId", &UpsertProductDevice::productId),
                      opField("eslCode", &UpsertProductDevice::eslCode),
                      opField("deviceType", &UpsertProductDevice::deviceType),
                      opField("template", &UpsertProductDevice::templateName),
                      opField("designTemplateId", &UpsertProductDevice::designTemplateId),
                      opField("newTagId", &UpsertProductDevice::newTagId)};
  }
};

struct ImportEslTags {
  static constexpr std::string_view KIND = "importEslTags";
  std::vector<import::TagImportRow> rows;
  std::optional<std::string> deviceTypeFilter;
  static constexpr auto fields() {
    return std::tuple{opField("rows", &ImportEslTags::rows), opField("deviceTypeFilter", &ImportEslTags::deviceTypeFilter)};
  }
};

struct ReplacePlan {
  static constexpr std::string_view KIND = "replacePlan";
  plan::StorePlanPtr plan;
  static constexpr auto fields() { return std::tuple{opField("plan", &ReplacePlan::plan)}; }
};

struct AddReparto {
  static constexpr std::string_view KIND = "addReparto";
  Reparto reparto;
  static constexpr auto fields() { return std::tuple{opField("reparto", &AddReparto::reparto)}; }
};

struct UpdateReparto {
  static constexpr std::string_view KIND = "updateReparto";
  std::string repartoId;
  RepartoPatch patch;
  static constexpr auto fields() {
    return std::tuple{opField("repartoId", &UpdateReparto::repartoId), opField("patch", &UpdateReparto::patch)};
  }
};

struct DeleteReparto {
  static constexpr std::string_view KIND = "deleteReparto";
  std::string repartoId;
  static constexpr auto fields() { return std::tuple{opField("repartoId", &DeleteReparto::repartoId)}; }
};

struct UpdateStoreInfo {
  static constexpr std::string_view KIND = "updateStoreInfo";
  std::shared_ptr<const StoreInfoPatch> patch;  // never null once read; held shared like a whole product
  static constexpr auto fields() { return std::tuple{opField("patch", &UpdateStoreInfo::patch)}; }
};

// Same kind and equal members.
template <class Op>
  requires requires { Op::KIND; }
bool operator==(const Op& a, const Op& b) {
  return detail::sameMember(a, b);
}

}  // namespace ops

using StoreOp =
    std::variant<ops::PatchProduct, ops::EnqueuePrice, ops::DequeuePrice, ops::AddProduct, ops::DeleteProduct,
                 ops::MoveProductToReparto, ops::ImportProductsCatalog, ops::ReplaceProductCatalog,
                 ops::ClearAllProducts, ops::AddEslTag, ops::UpdateEslTag, ops::AssignEslTag, ops::UnassignEslTag,
                 ops::DeleteEslTag, ops::DeleteEslTags, ops::UpsertProductDevice, ops::ImportEslTags,
                 ops::ReplacePlan, ops::AddReparto, ops::UpdateReparto, ops::DeleteReparto, ops::UpdateStoreInfo>;

// A batch holds an operation or two per product of the store (a list send,
// a bulk delete), and every operation takes the size of the largest kind: a
// kind whose members would pass this keeps them shared (AddProduct,
// UpdateStoreInfo) or as OptionalText (UpsertProductDevice).
static_assert(sizeof(StoreOp) <= 136, "a large operation kind makes every operation of every batch larger");

// The wire name of the operation's kind (its member `op`).
std::string_view storeOpKind(const StoreOp& op);

// ---- JSON --------------------------------------------------------------------------------

// An operation as the service receives it: `op` first, then the members in
// their described order; optional members are left out, never null.
boost::json::value storeOpToJson(const StoreOp& op);
boost::json::value storeOpsToJson(std::span<const StoreOp> ops);
// The same as compact text, numbers written as JavaScript writes them.
std::string storeOpToText(const StoreOp& op);
std::string storeOpsToText(std::span<const StoreOp> ops);

struct StoreOpsReadResult {
  std::vector<StoreOp> ops;
  std::string error;   // empty on success; else names the operation: "ops[3]: …"
  std::string reason;  // the same in Italian, for answers the program shows to the user
  bool ok() const { return error.empty(); }
};

// A batch: a JSON array of operations. Unknown kinds, missing members and
// members of the wrong type fail the whole batch with an English message that
// names the operation's index. Unknown extra members are ignored. Never throws.
StoreOpsReadResult readStoreOps(const boost::json::value& batch);
// One operation; the error has no index prefix.
StoreOpsReadResult readStoreOp(const boost::json::value& op);

// The rows of a catalogue import and of a tag import, read as the operations
// read them; the error names the row ("rows[3] needs price").
struct ProductImportRowsRead {
  std::vector<import::ProductImportRow> rows;
  std::string error;
};
ProductImportRowsRead readProductImportRows(const boost::json::value& rows);

struct TagImportRowsRead {
  std::vector<import::TagImportRow> rows;
  std::string error;
};
TagImportRowsRead readTagImportRows(const boost::json::value& rows);

// ---- kinds ---------------------------------------------------------------------------------

inline constexpr std::string_view PUT_KIND = "put";  // a whole-snapshot save
inline constexpr std::string_view INTEGRATION_PRICES_PENDING_KIND = "integrationPricesPending";

// The kinds that a live event may name: every operation kind, "put" and
// "integrationPricesPending".
extern const std::array<std::string_view, 24> STORE_LIVE_KINDS;
bool isStoreLiveKind(std::string_view kind);

bool isCatalogKind(std::string_view kind);
bool isTagKind(std::string_view kind);
bool isPlanKind(std::string_view kind);
bool isRepartoKind(std::string_view kind);
bool isStoreInfoKind(std::string_view kind);
bool isIntegrationPricesPendingKind(std::string_view kind);
bool hasIntegrationPricesPending(std::span<const std::string> kinds);

// True when the batch holds a catalogue or tag import: the service computes
// their effect, so the client reloads the store instead of applying the batch.
bool opsNeedServerResync(std::span<const StoreOp> ops);

}  // namespace lumaro::store
