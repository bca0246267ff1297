/*
 * Turns a stored JSON object into a StoreSnapshot whose lists and plan are shared, immutable
 * values. Only a missing store id or plan rejects the whole; other members fall back to an older
 * member name, a default or an empty list. The same routine serves a complete JSON tree and a
 * caller that has already read the big lists, which then replace the tree's versions. Order
 * matters in two places: products are read before the rest, and the template id before the
 * templates that depend on it.
 */
#include "core/store/migrate_snapshot.h"

#include <boost/json/value.hpp>

#include "core/plan/normalize_plan.h"
#include "core/protocol/iso8601.h"
#include "core/store/default_repartos.h"
#include "core/store/device_profiles.h"
#include "core/store/enqueued_prices.h"
#include "core/store/esl_templates.h"
#include "core/store/migrate_snapshot_parts.h"
#include "core/store/number_text.h"
#include "core/store/snapshot_members.h"

namespace lumaro::store {
namespace {

namespace json = boost::json;

const json::value* member(const json::object& object, std::string_view key) { return object.if_contains(key); }

const json::object* objectMember(const json::object& object, std::string_view key) {
  const auto* value = object.if_contains(key);
  return value == nullptr ? nullptr : value->if_object();
}

// Each key is kept, in document order, even when its list is unusable, so a department does not
// vanish from the map. Items that are not objects are skipped, and nowMs is passed on to the
// migration of each product.
ProductsByReparto readProductsByReparto(const json::object& stored, std::int64_t nowMs) {
  ProductsByReparto map;
  map.reserve(stored.size());
  for (const auto& [repartoId, listValue] : stored) {
    auto products = std::make_shared<ProductList>();
    if (const auto* list = listValue.if_array()) {  // anything else counts as an empty list
      products->reserve(list->size());
      for (const auto& item : *list) {
        if (const auto* object = item.if_object()) products->push_back(std::make_shared<const Product>(migrateProduct(*object, nowMs)));
      }
    }
    map.insertOrAssign(repartoId, std::move(products));
  }
  return map;
}

// Entries that are not objects describe no department and are left out; a
// list left without departments counts as empty.
std::vector<Reparto> readRepartos(const json::value* stored) {
  std::vector<Reparto> repartos;
  if (stored == nullptr || !stored->is_array()) return repartos;
  repartos.reserve(stored->get_array().size());
  for (const auto& item : stored->get_array()) {
    if (const auto* object = item.if_object()) repartos.push_back(repartoFromJson(*object));
  }
  return repartos;
}

// An absent member or one that is not an array gives no tags, and entries that are not objects are
// skipped.
std::vector<EslTag> readEslTags(const json::value* stored) {
  std::vector<EslTag> tags;
  if (stored == nullptr || !stored->is_array()) return tags;
  tags.reserve(stored->get_array().size());
  for (const auto& item : stored->get_array()) {
    if (const auto* object = item.if_object()) tags.push_back(eslTagFromJson(*object));
  }
  return tags;
}

// Takes temporaries or moved values only: for an lvalue, T would deduce to a reference type and
// the call would not compile, which prevents an accidental copy of a large list.
template <class T>
std::shared_ptr<const T> share(T&& value) {
  return std::make_shared<const T>(std::forward<T>(value));
}

}  // namespace

namespace detail {

std::optional<StoreSnapshot> migrateSnapshotObject(const json::object& stored, ReadParts parts, std::int64_t nowMs) {
  auto storeId = textOf(member(stored, "storeId"));
  const auto* storedPlan = objectMember(stored, "plan");
  // Both requirements are checked before any list is read, so a rejected snapshot costs little and
  // uses up no new ids.
  if (!storeId || storeId->empty() || storedPlan == nullptr) return std::nullopt;

  StoreSnapshot snapshot;
  snapshot.storeId = std::move(*storeId);

  // Products first: their new ids are made in document order.
  ProductsByReparto products;
  // The first name wins whenever it holds an object, even an empty one; the older name is read
  // only when the first is absent or of another kind. A part already read is used only if its
  // stored member is an object too, which is why the placeholder must be there.
  if (const auto* byReparto = objectMember(stored, "productsByReparto")) {
    products = parts.productsByReparto ? std::move(*parts.productsByReparto) : readProductsByReparto(*byReparto, nowMs);
  } else if (const auto* byCategory = objectMember(stored, "productsByCategory")) {
    products =
        parts.productsByCategory ? std::move(*parts.productsByCategory) : readProductsByReparto(*byCategory, nowMs);
  }
  snapshot.productsByReparto = share(std::move(products));

  auto repartos = readRepartos(member(stored, "repartos"));
  // Unlike the products, an empty result here also moves on to the older name, and then to the
  // built-in departments, so the list is empty only if those defaults are.
  if (repartos.empty()) repartos = readRepartos(member(stored, "categories"));
  if (repartos.empty()) repartos = cloneDefaultRepartos();
  snapshot.repartos = share(std::move(repartos));

  snapshot.plan = std::make_shared<const plan::StorePlan>(plan::migratePlanGondolas(plan::planFromJson(*storedPlan)));

  const auto* storedTags = member(stored, "eslTags");
  // The tags already read count only when the stored member is an array; otherwise readEslTags
  // sees the absent or mistyped member and returns an empty list.
  snapshot.eslTags = share(parts.eslTags && storedTags != nullptr && storedTags->is_array() ? std::move(*parts.eslTags)
                                                                                            : readEslTags(storedTags));

  const auto* designs = member(stored, "designTemplates");
  // The explicit default storage makes a deep copy on the ordinary heap. The snapshot can then
  // outlive the parsed document, even one whose memory came from a resource that is released with
  // it.
  snapshot.designTemplates = designs != nullptr && designs->is_array()
                                 ? std::make_shared<const json::array>(designs->get_array(), json::storage_ptr())
                                 : std::make_shared<const json::array>();

  const auto* profiles = member(stored, "deviceProfiles");
  snapshot.deviceProfiles = share(profiles != nullptr ? migrateDeviceProfiles(*profiles) : std::vector<DeviceProfile>{});

  // Zero, negative and unreadable ids leave the member as it was constructed. This has to come
  // before the templates, because migrateEslTemplates receives snapshot.templateId.
  if (const auto templateId = wholeNumber(member(stored, "templateId")); templateId && *templateId > 0) {
    snapshot.templateId = templateId;
  }
  const auto* templates = member(stored, "eslTemplates");
  snapshot.eslTemplates = share(templates != nullptr ? migrateEslTemplates(*templates, snapshot.templateId)
                                                     : std::vector<EslTemplate>{});

  if (auto prices = normalizeEnqueuedPrices(member(stored, "enqueuedPrices"))) {
    snapshot.enqueuedPrices = share(std::move(*prices));
  }

  if (auto name = textOf(member(stored, "storeName"))) snapshot.storeName = std::move(*name);
  if (auto planName = textOf(member(stored, "storePlan"))) snapshot.storePlan = std::move(*planName);
  snapshot.storeAvatarUrl = textOf(member(stored, "storeAvatarUrl"));
  auto updatedAt = textOf(member(stored, "updatedAt"));
  // The current time is used only when the member has no text form; an empty string counts as text
  // and is kept.
  snapshot.updatedAt = updatedAt ? std::move(*updatedAt) : protocol::formatIso8601(nowMs);
  return snapshot;
}

}  // namespace detail

std::optional<StoreSnapshot> migrateSnapshot(const json::value& stored, std::int64_t nowMs) {
  const auto* object = stored.if_object();
  if (object == nullptr) return std::nullopt;
  try {
    // Passing no parts makes every list come from the tree. The routine itself may throw, so the
    // catch here is what turns a failure into none.
    return detail::migrateSnapshotObject(*object, {}, nowMs);
  } catch (const std::exception&) {
    return std::nullopt;  // out of memory: the snapshot cannot be read here
  }
}

}  // namespace lumaro::store
