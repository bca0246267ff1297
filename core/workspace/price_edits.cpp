/*
 * Gathers the products waiting to be sent, from prices changed in the store and from the
 * operator's list edits, and tells which of them have a usable label. listPendingItems walks the
 * departments first, then appends the list edits that the walk did not meet; listPendingSet turns
 * the result into owned ids and a count. The lookups are hash indexes of positions, where a
 * comparison with the real id settles hash collisions.
 */
#include "core/workspace/price_edits.h"

#include "core/store/price.h"

namespace lumaro::workspace {

std::string zoneEditKey(std::string_view zoneKey, std::string_view productId) {
  std::string key;
  key.reserve(zoneKey.size() + 1 + productId.size());
  key.append(zoneKey).append(":").append(productId);
  return key;
}

// Keeps a plain pointer to the snapshot's labels, so the snapshot must outlive this object.
SendableTags::SendableTags(const store::StoreSnapshot& snapshot) : tags_(snapshot.eslTags.get()) {
  if (tags_ == nullptr) return;
  firstBound_.reserve(tags_->size());
  for (std::size_t position = 0; position < tags_->size(); ++position) {
    const store::EslTag& tag = (*tags_)[position];
    if (!tag.productId) continue;
    const auto hash = store::textHash(*tag.productId);
    const bool seen = firstBound_.find(hash, [&](std::uint32_t earlier) {
      return *(*tags_)[earlier].productId == *tag.productId;
    }) != nullptr;
    // A later label for the same product is left out, so `has` judges the first one even when its
    // code is blank and a later one's is not.
    if (!seen) firstBound_.insert(hash, static_cast<std::uint32_t>(position));
  }
}

bool SendableTags::has(std::string_view productId) const {
  const std::uint32_t* position = firstBound_.find(
      store::textHash(productId), [&](std::uint32_t at) { return *(*tags_)[at].productId == productId; });
  return position != nullptr && !store::trimWhitespace(*(*tags_)[*position].eslCode).empty();
}

namespace {

// Products by id over the whole store, built on first use: for the list
// edits whose product the walk of the store did not meet.
class ProductsById {
 public:
  explicit ProductsById(const store::StoreSnapshot& snapshot) : snapshot_(snapshot) {}

  // The first product with the id, in department map order, and its department.
  std::pair<const store::Product*, const std::string*> find(std::string_view id) {
    // The index over the whole store is built at the first lookup, so it costs nothing when the
    // walk has met every list edit.
    if (!built_) build();
    const std::uint32_t* at = index_.find(store::textHash(id), [&](std::uint32_t i) { return items_[i].first->id == id; });
    return at != nullptr ? items_[*at] : std::pair<const store::Product*, const std::string*>{};
  }

 private:
  void build() {
    built_ = true;
    if (!snapshot_.productsByReparto) return;
    for (const auto& [repartoId, list] : *snapshot_.productsByReparto) {
      if (!list) continue;
      for (const auto& product : *list) {
        const auto hash = store::textHash(product->id);
        const bool seen = index_.find(hash, [&](std::uint32_t i) { return items_[i].first->id == product->id; });
        if (seen) continue;
        index_.insert(hash, static_cast<std::uint32_t>(items_.size()));
        // Both pointers lead into the snapshot, which owns the product and the department key.
        items_.emplace_back(product.get(), &repartoId);
      }
    }
  }

  const store::StoreSnapshot& snapshot_;
  bool built_ = false;
  std::vector<std::pair<const store::Product*, const std::string*>> items_;
  store::FlatIndex<std::uint32_t> index_;
};

}  // namespace

std::vector<PendingItem> listPendingItems(const store::StoreSnapshot& snapshot, const PriceEdits& edits,
                                          const UltimiCambiWindow& window) {
  std::vector<PendingItem> items;
  const store::EnqueuedPrices* enqueued = snapshot.enqueuedPrices.get();
  const auto& listEdits = edits.list.entries();
  // The list edits by position, to mark those whose product the walk below takes.
  store::FlatIndex<std::uint32_t> editAt;
  editAt.reserve(listEdits.size());
  for (std::size_t i = 0; i < listEdits.size(); ++i) {
    editAt.insert(store::textHash(listEdits[i].first), static_cast<std::uint32_t>(i));
  }
  // One flag per list edit, set once the walk has taken that edit's product.
  std::vector<char> alreadyIn(listEdits.size(), 0);
  if (snapshot.productsByReparto) {
    for (const auto& [repartoId, list] : *snapshot.productsByReparto) {
      if (!list) continue;
      for (const auto& product : *list) {
        if (!isPendingPriceChange(*product, enqueued, window)) continue;
        PendingItem& item = items.emplace_back(PendingItem{product->id, product.get(), &repartoId, nullptr});
        if (listEdits.empty()) continue;
        const std::uint32_t* edit = editAt.find(store::textHash(product->id),
                                                [&](std::uint32_t at) { return listEdits[at].first == product->id; });
        // A product found in two departments gives two items, but the first alone carries the list
        // price.
        if (edit != nullptr && alreadyIn[*edit] == 0) {
          alreadyIn[*edit] = 1;
          item.listPrice = &listEdits[*edit].second;
        }
      }
    }
  }
  ProductsById others(snapshot);
  for (std::size_t i = 0; i < listEdits.size(); ++i) {
    if (alreadyIn[i] != 0) continue;
    // With edits for A and B where the walk met A, B is added here. If B is gone from the store,
    // its item has a null product and department.
    const auto [product, repartoId] = others.find(listEdits[i].first);
    items.push_back(PendingItem{listEdits[i].first, product, repartoId, &listEdits[i].second});
  }
  return items;
}

ListPendingSet listPendingSet(const store::StoreSnapshot& snapshot, const PriceEdits& edits,
                              const UltimiCambiWindow& window) {
  ListPendingSet set;
  const SendableTags sendable(snapshot);
  for (const PendingItem& item : listPendingItems(snapshot, edits, window)) {
    // The items view the snapshot and the edits, so the ids are copied to let the set outlive
    // both.
    set.ids.emplace_back(item.productId);
    set.sendable += sendable.has(item.productId) ? 1 : 0;
  }
  return set;
}

}  // namespace lumaro::workspace
