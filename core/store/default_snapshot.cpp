/*
 * Builds the first snapshot of a store. It starts from an empty snapshot, fills in identity,
 * departments and plan, and on request replaces the catalogue and label list with demo ones. The
 * demo builder makes a product and its label from the same row, and the id generated for the
 * product is what ties them together.
 */
#include "core/store/default_snapshot.h"

#include "core/plan/sample_plan.h"
#include "core/protocol/iso8601.h"
#include "core/store/default_repartos.h"
#include "core/store/design_templates.h"
#include "core/store/new_id.h"

namespace lumaro::store {

DemoCatalog buildDemoCatalog(std::int64_t nowMs) {
  // Lists are gathered here while they can still grow; the catalogue holds them as shared
  // constants, so they are wrapped only after the last row.
  InsertionOrderedMap<ProductList> groups;
  DemoCatalog catalog;
  catalog.eslTags.reserve(DEMO_CATALOG.size());
  for (const auto& row : DEMO_CATALOG) {
    Product product;
    product.id = newId("prod", nowMs);
    product.name.emplace(row.name);
    product.ean.emplace(row.ean);
    product.price.emplace(row.price);
    product.img = std::string(DEMO_IMAGE_BASE_URL) + std::string(row.ean) + ".jpg";
    // Taken from the price just set, so a demo product starts with equal prices, such as "3,49 €"
    // for both.
    product.priceOriginal = product.price;

    EslTag tag;
    tag.id = newId("tag", nowMs);
    tag.eslCode.emplace(row.eslCode);
    // Must be read before the product is moved into its list below, which leaves its id
    // unspecified.
    tag.productId = product.id;
    tag.deviceType.emplace(DEFAULT_DEVICE_TYPE);
    tag.templateName.emplace(DEFAULT_TEMPLATE);
    catalog.eslTags.push_back(std::move(tag));

    auto* list = groups.find(row.group);
    if (list == nullptr) list = &groups.insertOrAssign(row.group, {});
    list->push_back(std::make_shared<const Product>(std::move(product)));
  }
  for (auto& [group, products] : groups.releaseEntries()) {
    catalog.productsByReparto.insertOrAssign(group, std::make_shared<const ProductList>(std::move(products)));
  }
  return catalog;
}

StoreSnapshot createDefaultSnapshot(std::string_view storeId, std::string_view storeName, std::string_view planName,
                                    const DefaultSnapshotOptions& options, std::int64_t nowMs) {
  StoreSnapshot snapshot = emptySnapshot();
  snapshot.storeId = storeId;
  snapshot.storeName = storeName;
  snapshot.storePlan = planName;
  snapshot.repartos = std::make_shared<const std::vector<Reparto>>(cloneDefaultRepartos());
  snapshot.plan = std::make_shared<const plan::StorePlan>(plan::createSamplePlan());
  if (options.loadDemoData) {
    auto demo = buildDemoCatalog(nowMs);
    snapshot.productsByReparto = std::make_shared<const ProductsByReparto>(std::move(demo.productsByReparto));
    snapshot.eslTags = std::make_shared<const std::vector<EslTag>>(std::move(demo.eslTags));
  }
  snapshot.updatedAt = protocol::formatIso8601(nowMs);
  return snapshot;
}

}  // namespace lumaro::store
