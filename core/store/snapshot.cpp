#include "core/store/snapshot.h"

namespace lumaro::store {
namespace {

// Pointer equality first: snapshots that share a part need not walk it.
template <class T>
bool samePart(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) {
  if (a == b) return true;
  static const T EMPTY{};
  return (a ? *a : EMPTY) == (b ? *b : EMPTY);
}

bool sameProductMaps(const std::shared_ptr<const ProductsByReparto>& a,
                     const std::shared_ptr<const ProductsByReparto>& b) {
  if (a == b) return true;
  static const ProductsByReparto EMPTY;
  return sameProducts(a ? *a : EMPTY, b ? *b : EMPTY);
}

bool samePlan(const plan::StorePlanPtr& a, const plan::StorePlanPtr& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return *a == *b;
}

}  // namespace

bool sameProducts(const ProductsByReparto& a, const ProductsByReparto& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto& [leftKey, leftList] = a.entries()[i];
    const auto& [rightKey, rightList] = b.entries()[i];
    if (leftKey != rightKey || !samePart(leftList, rightList)) return false;
  }
  return true;
}

bool operator==(const StoreSnapshot& a, const StoreSnapshot& b) {
  return a.storeId == b.storeId && a.storeName == b.storeName && a.storePlan == b.storePlan &&
         a.storeAvatarUrl == b.storeAvatarUrl && a.templateId == b.templateId && samePlan(a.plan, b.plan) &&
         samePart(a.repartos, b.repartos) && sameProductMaps(a.productsByReparto, b.productsByReparto) &&
         samePart(a.eslTags, b.eslTags) && samePart(a.designTemplates, b.designTemplates) &&
         samePart(a.deviceProfiles, b.deviceProfiles) && samePart(a.eslTemplates, b.eslTemplates) &&
         samePart(a.enqueuedPrices, b.enqueuedPrices) && a.updatedAt == b.updatedAt;
}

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

}  // namespace lumaro::store
