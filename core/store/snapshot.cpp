/*
 * Compares, creates and searches snapshots whose large parts sit behind shared pointers to
 * constant data. Comparison tries pointer identity before content, so snapshots sharing most parts
 * compare cheaply. For most parts a null pointer equals an empty value, but the plan is an
 * exception.
 */
#include "core/store/snapshot.h"

#include <algorithm>

namespace lumaro::store {
namespace {

// Pointer equality first: snapshots that share a part need not walk it.
template <class T>
bool samePart(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) {
  // Two null pointers also match here; below, a null part is read as an empty one, so an unset
  // list equals an empty list.
  if (a == b) return true;
  static const T EMPTY{};
  return (a ? *a : EMPTY) == (b ? *b : EMPTY);
}

// Lists compare the products they hold, not which copies they share.
bool sameProductList(const ProductListPtr& a, const ProductListPtr& b) {
  // Comparing the shared pointers as they are would call two equal copies of a product different,
  // hence the element-by-element comparison by value.
  if (a == b) return true;
  static const ProductList EMPTY;
  const ProductList& left = a ? *a : EMPTY;
  const ProductList& right = b ? *b : EMPTY;
  return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                    [](const ProductPtr& x, const ProductPtr& y) { return x == y || (x && y && *x == *y); });
}

bool sameProductMaps(const std::shared_ptr<const ProductsByReparto>& a,
                     const std::shared_ptr<const ProductsByReparto>& b) {
  if (a == b) return true;
  static const ProductsByReparto EMPTY;
  return sameProducts(a ? *a : EMPTY, b ? *b : EMPTY);
}

// Unlike the other parts, a missing plan differs from a default-constructed one.
bool samePlan(const plan::StorePlanPtr& a, const plan::StorePlanPtr& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return *a == *b;
}

}  // namespace

// Entries are compared by position, so the same departments in another order count as different.
bool sameProducts(const ProductsByReparto& a, const ProductsByReparto& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto& [leftKey, leftList] = a.entries()[i];
    const auto& [rightKey, rightList] = b.entries()[i];
    if (leftKey != rightKey || !sameProductList(leftList, rightList)) return false;
  }
  return true;
}

// The plain fields at the front are cheap and end the comparison early when they differ, before
// any list is walked.
bool operator==(const StoreSnapshot& a, const StoreSnapshot& b) {
  return a.storeId == b.storeId && a.storeName == b.storeName && a.storePlan == b.storePlan &&
         a.storeAvatarUrl == b.storeAvatarUrl && a.templateId == b.templateId && samePlan(a.plan, b.plan) &&
         samePart(a.repartos, b.repartos) && sameProductMaps(a.productsByReparto, b.productsByReparto) &&
         samePart(a.eslTags, b.eslTags) && samePart(a.designTemplates, b.designTemplates) &&
         samePart(a.deviceProfiles, b.deviceProfiles) && samePart(a.eslTemplates, b.eslTemplates) &&
         samePart(a.enqueuedPrices, b.enqueuedPrices) && a.updatedAt == b.updatedAt;
}

// Takes the vector by value and moves each product out, so a caller that moves its vector in pays
// for no product copies.
ProductList shareProducts(std::vector<Product> products) {
  ProductList list;
  list.reserve(products.size());
  for (Product& product : products) list.push_back(std::make_shared<const Product>(std::move(product)));
  return list;
}

// Gives these parts an empty object rather than null, so they can be dereferenced. The enqueued
// prices are not set here, which samePart treats as equal to an empty value.
StoreSnapshot emptySnapshot() {
  StoreSnapshot snapshot;
  snapshot.plan = std::make_shared<const plan::StorePlan>();
  snapshot.repartos = std::make_shared<const std::vector<Reparto>>();
  snapshot.productsByReparto = std::make_shared<const ProductsByReparto>();
  snapshot.eslTags = std::make_shared<const std::vector<EslTag>>();
  snapshot.designTemplates = std::make_shared<const boost::json::array>();
  snapshot.deviceProfiles = std::make_shared<const std::vector<DeviceProfile>>();
  snapshot.eslTemplates = std::make_shared<const std::vector<EslTemplate>>();
  return snapshot;
}

// The pointer returned belongs to the snapshot's shared list and is valid only while something
// keeps that list alive.
const Product* findProductIn(const StoreSnapshot& snapshot, std::string_view productId,
                             std::optional<std::string_view> repartoHint) {
  if (!snapshot.productsByReparto) return nullptr;
  const auto search = [productId](const ProductListPtr& list) -> const Product* {
    if (!list) return nullptr;
    for (const ProductPtr& product : *list) {
      if (product->id == productId) return product.get();
    }
    return nullptr;
  };
  // The hint only speeds up the search: when its department is unknown or lacks the product, the
  // whole catalogue is still searched. It also decides which copy is returned should an id occur
  // in two departments.
  if (repartoHint) {
    if (const auto* hinted = snapshot.productsByReparto->find(*repartoHint)) {
      if (const Product* found = search(*hinted)) return found;
    }
  }
  for (const auto& [key, list] : *snapshot.productsByReparto) {
    if (const Product* found = search(list)) return found;
  }
  return nullptr;
}

}  // namespace lumaro::store
