// The store data's own edits of departments and products: the product a new
// entry becomes, and the operations each department and product action sends.
// The local effect of every action is applySnapshotOpsLocal of those operations.
#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/snapshot.h"
#include "core/store/store_ops.h"

namespace lumaro::store {

inline constexpr std::string_view NEW_REPARTO_LABEL = "Nuovo reparto";
inline constexpr std::string_view NEW_REPARTO_ICON = "📦";

// What the add-product dialog hands over.
struct ProductFields {
  std::string name;
  std::string ean;
  std::string price;
  std::optional<std::string> img;
  std::optional<std::string> brand;
  std::optional<std::string> internalCode;
  boost::json::object attributes;
};

// id newId("prod"); name, EAN and price trimmed; img trimmed or empty;
// priceOriginal = the price; brand and internal code only when not blank;
// attributes only when there are some.
Product buildProduct(const ProductFields& fields, std::int64_t nowMs);

// A new department: id from the trimmed label (slugifyRepartoId, made unique
// among `repartos`), label "Nuovo reparto" when blank, icon "📦" when blank.
Reparto newReparto(std::string_view label, std::string_view icon, std::span<const Reparto> repartos,
                   std::int64_t nowMs);

// The operations of each action. An empty department id sends nothing for
// updateReparto and deleteReparto; a move within one department sends nothing.
std::vector<StoreOp> addRepartoOps(const Reparto& reparto);
std::vector<StoreOp> updateRepartoOps(std::string_view repartoId, const RepartoPatch& patch);
std::vector<StoreOp> deleteRepartoOps(std::string_view repartoId);
std::vector<StoreOp> addProductOps(std::string_view repartoId, const Product& product);
// The patch goes without `id`; a member set to null is cleared.
std::vector<StoreOp> updateProductOps(std::string_view repartoId, std::string_view productId, ProductPatch patch);
std::vector<StoreOp> moveProductOps(std::string_view fromRepartoId, std::string_view productId,
                                    std::string_view toRepartoId);
std::vector<StoreOp> deleteProductOps(std::string_view repartoId, std::string_view productId);
// One deleteProduct without department per id.
std::vector<StoreOp> deleteProductsOps(std::span<const std::string> productIds);
std::vector<StoreOp> clearAllProductsOps();
std::vector<StoreOp> replaceProductCatalogOps(ProductsByReparto productsByReparto);

// What a product's label should be when a device code is bound to it.
struct DeviceChoice {
  std::string deviceType;
  std::string templateName;
  std::string designTemplateId;
};

// The upsertProductDevice operation: code trimmed; type, template and design
// id only when not blank; a non-empty code carries the id of the label it may
// create (newId("tag")), so the service and the local edit make the same label.
ops::UpsertProductDevice upsertProductDeviceOp(std::string_view productId, std::string_view code,
                                               const DeviceChoice& choice, std::int64_t nowMs);

// The patch of a new price typed in a list or zone: `price` = the new text;
// `priceOriginal` = the old price when the product had none; `priceChangedAt`
// now when the new price differs from the baseline (priceOriginal, else
// price), removed (null) when it equals the baseline after a change, and left
// alone when nothing had changed.
ProductPatch updateProductPricePatch(const Product& product, std::string_view newPrice, std::int64_t nowMs);

// That patch applied to the snapshot (a local edit); an unknown product leaves it unchanged.
StoreSnapshot updateProductPrice(const StoreSnapshot& snapshot, std::string_view repartoId, std::string_view productId,
                                 std::string_view newPrice, std::int64_t nowMs);

}  // namespace lumaro::store
