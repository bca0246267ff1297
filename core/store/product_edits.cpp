/*
 * Turns each department or product action into the store operations that carry it out, and builds
 * the new products and departments those operations hold. The operation builders change no state:
 * they copy their arguments into the operations and return them as a list, empty when there is
 * nothing to do. Changing a price takes one step more, as the patch is computed from the product's
 * current prices, wrapped by updateProductOps and applied to the snapshot passed in, giving a new
 * one. The caller supplies the time, so ids and timestamps made in one call share the same
 * instant.
 */
#include "core/store/product_edits.h"

#include "core/protocol/iso8601.h"
#include "core/store/apply_ops.h"
#include "core/store/new_id.h"
#include "core/store/price.h"
#include "core/store/reparto_ids.h"

namespace lumaro::store {
namespace {

// Absent and blank text both end as nullopt, so " " never reaches the store as a value; " Rossi "
// becomes "Rossi".
std::optional<std::string> nonBlank(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = trimWhitespace(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// The operation is pushed by move because a braced initializer list would copy it, and some
// operations carry a whole catalogue or patch.
std::vector<StoreOp> one(StoreOp op) {
  std::vector<StoreOp> ops;
  ops.push_back(std::move(op));
  return ops;
}

}  // namespace

Product buildProduct(const ProductFields& fields, std::int64_t nowMs) {
  Product product;
  product.id = newId("prod", nowMs);
  product.name = std::string(trimWhitespace(fields.name));
  product.ean = std::string(trimWhitespace(fields.ean));
  product.price = std::string(trimWhitespace(fields.price));
  product.img = std::string(trimWhitespace(fields.img.value_or("")));
  product.brand = nonBlank(fields.brand);
  product.internalCode = nonBlank(fields.internalCode);
  // Runs after the price has been trimmed, so both fields start identical and a new product has a
  // baseline to compare later prices with.
  product.priceOriginal = product.price;
  if (!fields.attributes.empty()) product.attributes = fields.attributes;
  return product;
}

ops::UpsertProductDevice upsertProductDeviceOp(std::string_view productId, std::string_view code,
                                               const DeviceChoice& choice, std::int64_t nowMs) {
  ops::UpsertProductDevice op;
  op.productId = std::string(productId);
  op.eslCode = std::string(trimWhitespace(code));
  op.deviceType = nonBlank(choice.deviceType);
  op.templateName = nonBlank(choice.templateName);
  op.designTemplateId = nonBlank(choice.designTemplateId);
  // A blank code names no label, so no id is generated for one.
  if (!op.eslCode.empty()) op.newTagId = newId("tag", nowMs);
  return op;
}

Reparto newReparto(std::string_view label, std::string_view icon, std::span<const Reparto> repartos,
                   std::int64_t nowMs) {
  // Both views point into the caller's text; they are copied into strings only when stored in the
  // department.
  const std::string_view trimmedLabel = trimWhitespace(label);
  const std::string_view trimmedIcon = trimWhitespace(icon);
  Reparto reparto;
  // A blank label gives no slug, hence a generated id, before it is named.
  reparto.id = ensureUniqueRepartoId(slugifyRepartoId(trimmedLabel, nowMs), repartos, nowMs);
  reparto.label = std::string(trimmedLabel.empty() ? NEW_REPARTO_LABEL : trimmedLabel);
  reparto.icon = std::string(trimmedIcon.empty() ? NEW_REPARTO_ICON : trimmedIcon);
  return reparto;
}

std::vector<StoreOp> addRepartoOps(const Reparto& reparto) { return one(ops::AddReparto{reparto}); }

std::vector<StoreOp> updateRepartoOps(std::string_view repartoId, const RepartoPatch& patch) {
  if (repartoId.empty()) return {};
  return one(ops::UpdateReparto{std::string(repartoId), patch});
}

std::vector<StoreOp> deleteRepartoOps(std::string_view repartoId) {
  if (repartoId.empty()) return {};
  return one(ops::DeleteReparto{std::string(repartoId)});
}

std::vector<StoreOp> addProductOps(std::string_view repartoId, const Product& product) {
  // The product is copied into a shared constant object, so later changes to the caller's product
  // can't reach the operation.
  return one(ops::AddProduct{std::string(repartoId), std::make_shared<const Product>(product)});
}

std::vector<StoreOp> updateProductOps(std::string_view repartoId, std::string_view productId, ProductPatch patch) {
  // An edit must not change a product's identity. stable_erase keeps the remaining members in
  // order, which a plain erase would not; the patch is a by-value copy, so the caller's stays
  // intact.
  patch.stable_erase("id");
  return one(ops::PatchProduct{std::string(productId), std::string(repartoId), std::move(patch)});
}

std::vector<StoreOp> moveProductOps(std::string_view fromRepartoId, std::string_view productId,
                                    std::string_view toRepartoId) {
  if (fromRepartoId == toRepartoId) return {};
  return one(ops::MoveProductToReparto{std::string(productId), std::string(fromRepartoId), std::string(toRepartoId)});
}

std::vector<StoreOp> deleteProductOps(std::string_view repartoId, std::string_view productId) {
  return one(ops::DeleteProduct{std::string(productId), std::string(repartoId)});
}

std::vector<StoreOp> deleteProductsOps(std::span<const std::string> productIds) {
  std::vector<StoreOp> ops;
  ops.reserve(productIds.size());
  // No department is given, so the ids may come from different ones. An empty span yields an empty
  // list.
  for (const auto& id : productIds) ops.emplace_back(ops::DeleteProduct{id, std::nullopt});
  return ops;
}

std::vector<StoreOp> clearAllProductsOps() { return one(ops::ClearAllProducts{}); }

std::vector<StoreOp> replaceProductCatalogOps(ProductsByReparto productsByReparto) {
  return one(ops::ReplaceProductCatalog{std::move(productsByReparto)});
}

ProductPatch updateProductPricePatch(const Product& product, std::string_view newPrice, std::int64_t nowMs) {
  const std::string oldPrice = product.price.value_or("");
  // The baseline is the original price, or the current one when no original was recorded; with
  // neither it is empty text.
  const std::string baseline = product.priceOriginal.value_or(oldPrice);
  ProductPatch patch;
  patch["price"] = newPrice;
  // Written only while no original exists, so after 3,49 → 2,99 → 1,99 the baseline is still 3,49.
  if (!product.priceOriginal && product.price) patch["priceOriginal"] = *product.price;
  // Prices are compared by value, so retyping "3,50 €" as "3.5" is no change. With an original of
  // "3,49" and a current "2,99", typing "2,50" stamps the time, while typing "3.49" falls to the
  // next branch and clears it.
  if (!pricesAreEqual(newPrice, baseline)) {
    patch["priceChangedAt"] = protocol::formatIso8601(nowMs);
  } else if (!pricesAreEqual(oldPrice, baseline)) {
    patch["priceChangedAt"] = nullptr;  // the change was taken back
  }
  return patch;
}

StoreSnapshot updateProductPrice(const StoreSnapshot& snapshot, std::string_view repartoId, std::string_view productId,
                                 std::string_view newPrice, std::int64_t nowMs) {
  const Product* product = findProductIn(snapshot, productId, repartoId);
  // An unknown product must stop here, since the patch is computed from its current prices.
  if (product == nullptr) return snapshot;
  const auto ops = updateProductOps(repartoId, productId, updateProductPricePatch(*product, newPrice, nowMs));
  return applySnapshotOpsLocal(snapshot, ops, nowMs);
}

}  // namespace lumaro::store
