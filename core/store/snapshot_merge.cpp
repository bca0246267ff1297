/*
 * Merges a local snapshot onto a fresh one after a conflict, using their common base to tell who
 * changed what. Single fields go to local where it changed them, and otherwise to fresh. Product
 * lists, labels and queued prices are merged entry by entry. List merges first try to pair items
 * by position and fall back to id indexes; they work on pointers into the inputs and copy only at
 * the end. Lists that come out exactly as fresh's are shared with it. The report collects the
 * winning fields and the ids that local's changes touched.
 */
#include "core/store/snapshot_merge.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <unordered_set>

#include "core/protocol/iso8601.h"
#include "core/store/snapshot_members.h"

namespace lumaro::store {
namespace {

namespace json = boost::json;

// mergeSnapshotAfterConflict picks these by position, so a changed order would put wrong names in
// the report.
constexpr std::string_view WHOLE_FIELDS[] = {"plan", "repartos", "storeName", "storePlan", "storeAvatarUrl"};

// Member order counts: {"a":1,"b":2} and {"b":2,"a":1} differ. The size check comes first because
// the loop tests only the left iterator for its end.
bool sameObject(const json::object& a, const json::object& b) {
  if (a.size() != b.size()) return false;
  for (auto left = a.begin(), right = b.begin(); left != a.end(); ++left, ++right) {
    if (left->key() != right->key() || !sameJson(left->value(), right->value())) return false;
  }
  return true;
}

bool sameAttributes(const std::optional<json::object>& a, const std::optional<json::object>& b) {
  // Two absent objects are equal; an absent one and an empty one are not.
  if (!a || !b) return !a && !b;
  return sameObject(*a, *b);
}

// Products are held shared, labels by value: both merge as list elements.
std::optional<std::string_view> idOf(const ProductPtr& product) { return std::string_view(product->id); }
// The view points into the label, so it lasts only as long as the label does. A label without an
// id gives nothing, which keeps it out of the id indexes.
std::optional<std::string_view> idOf(const EslTag& tag) {
  if (!tag.id) return std::nullopt;
  return std::string_view(*tag.id);
}

// The same element, or equal ones: shared copies need no walk.
bool sameElement(const ProductPtr& a, const ProductPtr& b) { return a == b || sameJson(*a, *b); }
bool sameElement(const EslTag& a, const EslTag& b) { return &a == &b || sameJson(a, b); }

// The merged list as pointers into the three inputs.
template <class Item>
struct MergedRefs {
  // The pointers own nothing, so the inputs must stay alive and unmoved until copyItems has run.
  std::vector<const Item*> items;
  // Ids whose local edit, addition or removal was applied over fresh.
  std::vector<std::string> reappliedIds;
  bool asFresh = false;  // exactly fresh's items in fresh's order
};

// Compares position by position, so a mere change of order counts as a difference.
template <class Item>
bool sameList(std::span<const Item> a, std::span<const Item> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!sameElement(a[i], b[i])) return false;
  }
  return true;
}

template <class Item>
void settleOrder(MergedRefs<Item>& merged, std::span<const Item> fresh) {
  merged.asFresh = merged.items.size() == fresh.size();
  // Compares addresses, not contents: an item taken from local counts as a change even when it
  // equals fresh's.
  for (std::size_t i = 0; merged.asFresh && i < fresh.size(); ++i) merged.asFresh = merged.items[i] == &fresh[i];
}

// Asks the processor for an item and, a few items later, for its id's
// characters: the passes below read every item of lists far larger than the
// caches, where each would otherwise wait for memory twice.
[[gnu::always_inline]] inline void fetchItem(const ProductPtr& product) {
  fetchIntoCache(product.get());
}
[[gnu::always_inline]] inline void fetchItem(const EslTag& tag) {
  fetchIntoCache(&tag);
}
template <class Item>
[[gnu::always_inline]] inline void fetchId(const Item& item) {
  if (const auto id = idOf(item)) fetchIntoCache(id->data());
}

template <class Item>
std::vector<std::uint64_t> idHashes(std::span<const Item> items) {
  std::vector<std::uint64_t> hashes;
  hashes.reserve(items.size());
  for (const Item& item : items) {
    const auto id = idOf(item);
    hashes.push_back(id ? textHash(*id) : 0);  // 0: an item without an id
  }
  return hashes;
}

// True when no id comes twice (`hashes`: the items' id hashes): the list is
// its own index, with no duplicate to fold. The table holds positions only,
// and no index entries are built (on large stores, memory the system must
// supply afresh costs more than the check).
template <class Item>
bool idsOnceEach(std::span<const Item> items, std::span<const std::uint64_t> hashes) {
  FlatIndex<std::uint32_t> positions;
  positions.reserve(items.size());
  bool once = true;
  lookUpInOrder(positions, hashes, [&](std::size_t i, std::uint64_t hash) {
    if (!once) return;
    const auto id = idOf(items[i]);
    // Looks before it inserts, since an id already inserted would find itself and pass for a
    // duplicate. The id comparison keeps two different ids with the same hash from counting as
    // one.
    once = positions.find(hash, [&](std::uint32_t other) { return idOf(items[other]) == id; }) == nullptr;
    positions.insert(hash, static_cast<std::uint32_t>(i));
  });
  return once;
}

// Where base, local and fresh list the same ids in the same order (both sides
// edited items in place: the usual conflict), items pair up by position and
// base and local need no index; likewise where local changed nothing.
struct EditsInPlace {
  std::vector<std::uint64_t> freshHashes;  // of fresh's ids, in order
  std::vector<std::size_t> localChanged;   // positions where local's item differs from base's
};

// One pass, so that each item comes from memory once; nothing when the lists
// do not pair up or an item has no id. With `localUnchanged`, base and local
// are not read, and may differ from fresh.
template <class Item>
std::optional<EditsInPlace> editsInPlace(std::span<const Item> base, std::span<const Item> local,
                                         std::span<const Item> fresh, bool localUnchanged) {
  // Equal sizes are what make base[i] and local[i] valid below. With `localUnchanged` those two
  // are never indexed, so their sizes do not matter.
  if (!localUnchanged && (base.size() != fresh.size() || local.size() != fresh.size())) return std::nullopt;
  constexpr std::size_t ID_AHEAD = 4;
  // An id's characters are reached through its item, so the item must be asked for earlier. At i =
  // 10 the loop asks for item 18 and for the id of item 14, whose item was asked for at i = 6.
  constexpr std::size_t ITEM_AHEAD = 2 * ID_AHEAD;
  const auto fetchAt = [&](std::size_t i, auto fetch) __attribute__((always_inline)) {
    if (i >= fresh.size()) return;
    fetch(fresh[i]);
    if (!localUnchanged) {
      fetch(base[i]);
      fetch(local[i]);
    }
  };
  EditsInPlace edits;
  edits.freshHashes.reserve(fresh.size());
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    fetchAt(i + ITEM_AHEAD, [](const Item& item) __attribute__((always_inline)) { fetchItem(item); });
    fetchAt(i + ID_AHEAD, [](const Item& item) __attribute__((always_inline)) { fetchId(item); });
    const auto id = idOf(fresh[i]);
    // An item without an id cannot be paired, so the whole list goes to the index path instead.
    if (!id) return std::nullopt;
    edits.freshHashes.push_back(textHash(*id));
    if (localUnchanged) continue;
    // One id out of place is enough to give up: from there on, a position no longer names the same
    // item in all three lists.
    if (idOf(base[i]) != id || idOf(local[i]) != id) return std::nullopt;
    if (!sameElement(base[i], local[i])) edits.localChanged.push_back(i);
  }
  return edits;
}

template <class Item>
void mergeInPlace(std::span<const Item> local, std::span<const Item> fresh, const EditsInPlace& edits,
                  MergedRefs<Item>& merged) {
  merged.items.reserve(fresh.size());
  // Starts from fresh's items, then puts local's over the positions that local changed. With ids
  // A, B, C and only B edited locally, the result is fresh's A, local's B, fresh's C. Local's B
  // wins even if fresh changed B as well.
  for (const Item& item : fresh) merged.items.push_back(&item);
  for (const std::size_t at : edits.localChanged) {
    merged.items[at] = &local[at];
    merged.reappliedIds.emplace_back(*idOf(local[at]));
  }
  merged.asFresh = edits.localChanged.empty();
}

// Chooses the cheapest way that gives the right result: pairing by position, then fresh alone when
// local changed nothing, then the full merge through three id indexes. Where both sides changed an
// item, local's version wins whole; its members are not merged.
template <class Item>
MergedRefs<Item> mergeRefs(std::span<const Item> base, std::span<const Item> local,
                           std::span<const Item> fresh) {
  MergedRefs<Item> merged;
  auto edits = editsInPlace(base, local, fresh, false);
  // When the lists pair up, the answer is already known from that pass. Only otherwise are base
  // and local compared here.
  const bool localUnchanged = edits ? edits->localChanged.empty() : sameList(base, local);
  // The first attempt can fail just because fresh gained or lost items. With nothing changed
  // locally, fresh alone decides, so this second attempt reads only fresh.
  if (!edits && localUnchanged) edits = editsInPlace(base, local, fresh, true);
  // Pairing by position keeps every item, so it is allowed only when no id repeats. A repeated id
  // falls through to the indexes, which fold it into one entry.
  if (edits && idsOnceEach(fresh, edits->freshHashes)) {
    mergeInPlace(local, fresh, *edits, merged);
    return merged;
  }
  const IdIndex<Item> freshById(fresh);
  if (localUnchanged) {
    merged.items.reserve(freshById.entries().size());
    // Takes the index entries rather than fresh itself, so repeated ids come out once and items
    // without an id are left out.
    for (const auto& entry : freshById.entries()) merged.items.push_back(entry.item);
    settleOrder(merged, fresh);
    return merged;
  }
  const IdIndex<Item> baseById(base);
  const IdIndex<Item> localById(local);

  // Fresh's items in fresh's order (so an id's place is its place in fresh),
  // then local's new ones in local's order. Removed entries are left empty.
  std::vector<const Item*> result;
  // The extra eighth is only a guess at how many items local added: 800 local items give 100 spare
  // places. More than that makes the vector grow.
  result.reserve(freshById.entries().size() + local.size() / 8);
  for (const auto& entry : freshById.entries()) result.push_back(entry.item);

  for (const auto& [id, item, hash] : localById.entries()) {
    const auto before = baseById.positionOf(id, hash);
    if (before) {
      const Item* was = baseById.entries()[*before].item;
      // Local did not touch this item, so fresh decides: its version stays, and if fresh removed
      // the item it stays removed.
      if (sameElement(*was, *item)) continue;
    }
    if (const auto at = freshById.positionOf(id, hash)) {
      // An index position in `freshById` is also the place in `result`, because `result` was
      // filled in entry order and is only appended to. Erasing entries instead of emptying them
      // would break this.
      result[*at] = item;
    } else {
      result.push_back(item);  // ids are unique in local, so this one is not there yet
    }
    merged.reappliedIds.emplace_back(id);
  }
  for (const auto& [id, item, hash] : baseById.entries()) {
    // An id in base but not in local was removed locally; the lines below decide whether that
    // removal holds.
    if (localById.positionOf(id, hash)) continue;
    const auto at = freshById.positionOf(id, hash);
    if (!at) continue;
    const Item* now = freshById.entries()[*at].item;
    // A removal applies only while fresh still has base's version. If local removed an item priced
    // 1 and fresh now prices it 2, fresh's item stays; if fresh still says 1, it goes.
    if (!sameElement(*now, *item)) continue;
    result[*at] = nullptr;
    merged.reappliedIds.emplace_back(id);
  }
  merged.items.reserve(result.size());
  for (const Item* item : result) {
    if (item != nullptr) merged.items.push_back(item);
  }
  // Runs after the emptied entries are gone, since it compares the final list with fresh place by
  // place.
  settleOrder(merged, fresh);
  return merged;
}

// For products this copies shared pointers, so the products themselves stay shared with the
// inputs. Labels are copied whole.
template <class Item>
std::vector<Item> copyItems(const std::vector<const Item*>& items) {
  std::vector<Item> out;
  out.reserve(items.size());
  for (const Item* item : items) out.push_back(*item);
  return out;
}

template <class Item>
KeyedMerge<Item> mergeKeyedLists(std::span<const Item> base, std::span<const Item> local, std::span<const Item> fresh) {
  auto refs = mergeRefs(base, local, fresh);
  return {copyItems(refs.items), std::move(refs.reappliedIds)};
}

const ProductList EMPTY_PRODUCTS;

// A null map, an unknown department and a null list all read as empty. The span points into the
// map or the constant above, never at a temporary, so it stays valid while the map does.
std::span<const ProductPtr> listOf(const ProductsByReparto* map, std::string_view key) {
  if (map == nullptr) return EMPTY_PRODUCTS;
  const ProductListPtr* list = map->find(key);
  if (list == nullptr || !*list) return EMPTY_PRODUCTS;
  return **list;
}

bool samePlanJson(const plan::StorePlanPtr& a, const plan::StorePlanPtr& b) {
  if (a == b) return true;
  // A null plan stands for a default-built one, as it does when a snapshot is written, so null and
  // default do not count as a change.
  return sameJson(plan::planToJson(a ? *a : plan::StorePlan{}), plan::planToJson(b ? *b : plan::StorePlan{}));
}

bool sameRepartos(const std::shared_ptr<const std::vector<Reparto>>& a,
                  const std::shared_ptr<const std::vector<Reparto>>& b) {
  if (a == b) return true;
  const std::size_t size = a ? a->size() : 0;
  // A null list equals an empty one. Past this check the sizes match, so the loop dereferences the
  // pointers only when both lists have items.
  if (size != (b ? b->size() : 0)) return false;
  for (std::size_t i = 0; i < size; ++i) {
    if (!sameJson(repartoToJson((*a)[i]), repartoToJson((*b)[i]))) return false;
  }
  return true;
}

const ProductsByReparto EMPTY_CATALOGUE;
const std::vector<EslTag> EMPTY_TAGS;

}  // namespace

bool sameJson(const json::value& a, const json::value& b) {
  // Must come before the kind check: 1 and 1.0 can be stored as different kinds of number and
  // would otherwise count as a change.
  if (a.is_number() && b.is_number()) return a.to_number<double>() == b.to_number<double>();
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case json::kind::object:
      return sameObject(a.get_object(), b.get_object());
    case json::kind::array: {
      const auto& left = a.get_array();
      const auto& right = b.get_array();
      if (left.size() != right.size()) return false;
      for (std::size_t i = 0; i < left.size(); ++i) {
        if (!sameJson(left[i], right[i])) return false;
      }
      return true;
    }
    case json::kind::string:
      return a.get_string() == b.get_string();
    case json::kind::bool_:
      return a.get_bool() == b.get_bool();
    default:
      return true;  // null
  }
}

// Every field has to be compared. One left out would make a local edit to it look like no change,
// and the merge would then keep fresh's product.
bool sameJson(const Product& a, const Product& b) {
  return a.id == b.id && a.name == b.name && a.ean == b.ean && a.price == b.price && a.img == b.img &&
         a.brand == b.brand && a.internalCode == b.internalCode && a.priceOriginal == b.priceOriginal &&
         a.priceChangedAt == b.priceChangedAt && a.preferredDeviceType == b.preferredDeviceType &&
         a.priceType == b.priceType && sameAttributes(a.attributes, b.attributes);
}

// `extra` takes part too, so a change to a kept member counts as an edit of the label.
bool sameJson(const EslTag& a, const EslTag& b) {
  return a.id == b.id && a.eslCode == b.eslCode && a.productId == b.productId && a.deviceType == b.deviceType &&
         a.templateName == b.templateName && a.designTemplateId == b.designTemplateId && a.layoutKey == b.layoutKey &&
         sameObject(a.extra, b.extra);
}

template <class Item>
IdIndex<Item>::IdIndex(std::span<const Item> items) {
  entries_.reserve(items.size());
  positions_.reserve(items.size());
  // Every hash first, then the slots in order, fetched ahead (0: an item without an id).
  lookUpInOrder(positions_, idHashes(items), [&](std::size_t i, std::uint64_t hash) {
    // Items without an id get no entry, so `entries_` can be shorter than the input.
    if (hash == 0) return;
    const Item& item = items[i];
    const auto id = idOf(item);
    if (const auto at = positionOf(*id, hash)) {
      // A repeated id keeps its first place but takes its last item: ids a, b, a give two entries,
      // a with the third item and then b.
      entries_[*at].item = &item;
      return;
    }
    // The position is the size before the push below, so the index and `entries_` must be filled
    // in this order.
    positions_.insert(hash, static_cast<std::uint32_t>(entries_.size()));
    entries_.push_back(IdEntry<Item>{*id, &item, hash});
  });
}

template <class Item>
std::optional<std::size_t> IdIndex<Item>::positionOf(std::string_view id, std::uint64_t hash) const {
  const std::uint32_t* found =
      positions_.find(hash, [&](std::uint32_t position) { return entries_[position].id == id; });
  if (found == nullptr) return std::nullopt;
  return *found;
}

// The template's bodies are in this source file, so each item type used elsewhere needs an
// instantiation here and an idOf overload above.
template class IdIndex<ProductPtr>;
template class IdIndex<EslTag>;

// The entries point at the items passed in, so those must outlive the index.
IdIndex<ProductPtr> indexById(std::span<const ProductPtr> items) { return IdIndex<ProductPtr>(items); }
IdIndex<EslTag> indexById(std::span<const EslTag> items) { return IdIndex<EslTag>(items); }

KeyedMerge<ProductPtr> mergeKeyed(std::span<const ProductPtr> base, std::span<const ProductPtr> local,
                                  std::span<const ProductPtr> fresh) {
  return mergeKeyedLists(base, local, fresh);
}

KeyedMerge<EslTag> mergeKeyed(std::span<const EslTag> base, std::span<const EslTag> local,
                              std::span<const EslTag> fresh) {
  return mergeKeyedLists(base, local, fresh);
}

// Merges department by department, so a product moved by local is a removal in one and an addition
// in the other. If fresh still has it unchanged in the old department, both happen and its id is
// reported twice.
ProductsMerge mergeProductsByReparto(const ProductsByReparto* base, const ProductsByReparto& local,
                                     const ProductsByReparto& fresh) {
  std::vector<std::string_view> keys;
  // Holds views of the maps' own keys, which is fine because the three maps stay unchanged
  // throughout the call.
  std::unordered_set<std::string_view> seen;
  const auto collect = [&](const ProductsByReparto& map) {
    for (const auto& [key, list] : map) {
      if (seen.insert(key).second) keys.push_back(key);
    }
  };
  // The order of these calls sets the department order: fresh's first, then those only local has,
  // then those only base has.
  collect(fresh);
  collect(local);
  if (base != nullptr) collect(*base);

  ProductsMerge out;
  auto merged = std::make_shared<ProductsByReparto>();
  merged->reserve(keys.size());
  for (const std::string_view key : keys) {
    auto department = mergeRefs(listOf(base, key), listOf(&local, key), listOf(&fresh, key));
    for (auto& id : department.reappliedIds) out.reappliedProductIds.push_back(std::move(id));
    const ProductListPtr* freshList = fresh.find(key);
    // An empty result keeps its department only if fresh lists it. A department that local added
    // without products therefore does not appear.
    if (department.items.empty() && freshList == nullptr) continue;
    // A null list in fresh fails the second test and is replaced by an empty list, so the merged
    // map holds no null lists.
    if (freshList != nullptr && *freshList && department.asFresh) {
      merged->insertOrAssign(key, *freshList);  // untouched by local: shared with fresh
    } else {
      merged->insertOrAssign(key, std::make_shared<const ProductList>(copyItems(department.items)));
    }
  }
  out.productsByReparto = std::move(merged);
  return out;
}

std::shared_ptr<const EnqueuedPrices> mergeEnqueuedPrices(
    const EnqueuedPrices* base, const EnqueuedPrices* local,
    const std::shared_ptr<const EnqueuedPrices>& freshQueue) {
  const EnqueuedPrices* fresh = freshQueue.get();
  // Local left the queue as it was (the usual case): fresh's, shared.
  const auto sizeOf = [](const EnqueuedPrices* map) { return map != nullptr ? map->size() : 0; };
  // The sizes are compared first, which treats null and empty alike and makes both dereferences
  // valid: equal, non-zero sizes mean that neither pointer is null.
  if (sizeOf(local) == sizeOf(base) && (sizeOf(local) == 0 || *local == *base)) {
    return sizeOf(fresh) == 0 ? nullptr : freshQueue;
  }
  const auto entryOf = [](const EnqueuedPrices* map, std::string_view id) -> std::optional<QueuedCents> {
    if (map == nullptr) return std::nullopt;
    const auto* cents = map->find(id);
    return cents == nullptr ? std::nullopt : std::optional(*cents);
  };
  // Local's entry wins wherever local changed it against base: its value, or
  // its absence. Every other entry is fresh's.
  const auto localChanged = [&](std::string_view id) { return entryOf(local, id) != entryOf(base, id); };
  // With base {p1: 100, p2: 200}, local {p1: 150} and fresh {p1: 100, p2: 200, p3: 300}, the
  // result is {p1: 150, p3: 300}: local's new price, local's removal of p2, and fresh's addition.
  EnqueuedPrices merged;
  if (fresh != nullptr) {
    for (const auto& [id, cents] : *fresh) {
      if (!localChanged(id)) {
        merged.insertOrAssign(id, cents);
      } else if (const auto mine = entryOf(local, id)) {
        merged.insertOrAssign(id, *mine);
      }
    }
  }
  if (local != nullptr) {
    for (const auto& [id, cents] : *local) {
      // Adds what local changed and fresh does not have. An entry that local left alone and fresh
      // removed stays removed.
      if (!merged.contains(id) && localChanged(id)) merged.insertOrAssign(id, cents);
    }
  }
  // An empty result becomes null, the form used for no queue in the early return as well.
  if (merged.empty()) return nullptr;
  return std::make_shared<const EnqueuedPrices>(std::move(merged));
}

MergeOutcome mergeSnapshotAfterConflict(const StoreSnapshot* base, const StoreSnapshot& local,
                                        const StoreSnapshot& fresh, std::int64_t nowMs) {
  // Starts as a copy of fresh, so whatever is not assigned below, such as templates and device
  // profiles, stays as fresh has it.
  MergeOutcome out{fresh, {}};
  StoreSnapshot& merged = out.snapshot;
  MergeReport& report = out.report;

  const auto whole = [&](std::string_view field, bool localChanged, auto take) {
    // Without a base nobody can tell who changed a field, so local's value is taken for all five.
    // The `base &&` in the calls below keeps a null base from being dereferenced.
    if (base == nullptr || localChanged) {
      take();
      report.localWins.emplace_back(field);
    } else {
      report.remoteWins.emplace_back(field);
    }
  };
  whole(WHOLE_FIELDS[0], base && !samePlanJson(local.plan, base->plan), [&] { merged.plan = local.plan; });
  whole(WHOLE_FIELDS[1], base && !sameRepartos(local.repartos, base->repartos), [&] { merged.repartos = local.repartos; });
  whole(WHOLE_FIELDS[2], base && local.storeName != base->storeName, [&] { merged.storeName = local.storeName; });
  whole(WHOLE_FIELDS[3], base && local.storePlan != base->storePlan, [&] { merged.storePlan = local.storePlan; });
  whole(WHOLE_FIELDS[4], base && local.storeAvatarUrl != base->storeAvatarUrl,
        [&] { merged.storeAvatarUrl = local.storeAvatarUrl; });

  // A null base reads as empty lists here: every local product with an id then counts as added or
  // edited, and no removal can be detected.
  auto products = mergeProductsByReparto(base != nullptr ? base->productsByReparto.get() : nullptr,
                                         local.productsByReparto ? *local.productsByReparto : EMPTY_CATALOGUE,
                                         fresh.productsByReparto ? *fresh.productsByReparto : EMPTY_CATALOGUE);
  merged.productsByReparto = std::move(products.productsByReparto);
  report.reappliedProductIds = std::move(products.reappliedProductIds);

  const auto tagsOf = [](const StoreSnapshot* snapshot) -> std::span<const EslTag> {
    if (snapshot == nullptr || !snapshot->eslTags) return EMPTY_TAGS;
    return *snapshot->eslTags;
  };
  auto tags = mergeRefs(tagsOf(base), tagsOf(&local), tagsOf(&fresh));
  report.reappliedTagIds = std::move(tags.reappliedIds);
  // The merged snapshot already shares fresh's labels through the copy above. They are replaced
  // only when the merge changed them or fresh had no list, in which case a list is set even if it
  // is empty.
  if (!(fresh.eslTags && tags.asFresh)) {
    merged.eslTags = std::make_shared<const std::vector<EslTag>>(copyItems(tags.items));
  }

  merged.enqueuedPrices = mergeEnqueuedPrices(base != nullptr ? base->enqueuedPrices.get() : nullptr,
                                              local.enqueuedPrices.get(), fresh.enqueuedPrices);
  // Comes from `nowMs`, not from any of the three snapshots, because the result is a new state.
  merged.updatedAt = protocol::formatIso8601(nowMs);
  return out;
}

// All four members are written even when their lists are empty, so a reader always finds arrays.
json::value mergeReportToJson(const MergeReport& report) {
  const auto texts = [](const std::vector<std::string>& items) {
    json::array out;
    out.reserve(items.size());
    for (const auto& item : items) out.emplace_back(item);
    return out;
  };
  return json::object{{"localWins", texts(report.localWins)},
                      {"remoteWins", texts(report.remoteWins)},
                      {"reappliedProductIds", texts(report.reappliedProductIds)},
                      {"reappliedTagIds", texts(report.reappliedTagIds)}};
}

}  // namespace lumaro::store
