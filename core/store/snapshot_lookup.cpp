/*
 * Builds two hash indexes in the constructor, one over the products of all departments and one
 * over bound labels, and answers later queries from them. The indexes store positions, and each
 * find compares the real id, so two ids with one hash are not confused.
 */
#include "core/store/snapshot_lookup.h"

namespace lumaro::store {

SnapshotLookup::SnapshotLookup(const StoreSnapshot& snapshot)
    : products_(snapshot.productsByReparto), tags_(snapshot.eslTags) {
  if (products_) {
    std::size_t count = 0;
    // Counts list entries, repeats included, so the reserve is an upper bound.
    for (const auto& entry : *products_) count += entry.second ? entry.second->size() : 0;
    placed_.reserve(count);
    productIndex_.reserve(count);
    for (const auto& [repartoId, list] : *products_) {
      if (!list) continue;
      for (const auto& product : *list) {
        if (placed(product->id)) continue;  // the first one of an id is the one found
        // The position is the size before the push below, so these two lines must stay together
        // and in this order.
        productIndex_.insert(textHash(product->id), static_cast<std::uint32_t>(placed_.size()));
        placed_.push_back({&repartoId, product.get()});
      }
    }
  }
  if (tags_) {
    tagIndex_.reserve(tags_->size());
    for (std::uint32_t at = 0; at < tags_->size(); ++at) {
      const auto& bound = (*tags_)[at].productId;
      // Skips unbound labels and products that already have one, so the earliest label wins.
      if (!bound || tagFor(*bound)) continue;
      tagIndex_.insert(textHash(*bound), at);
    }
  }
}

// Compares pointers, not contents: an equal copy counts as a different snapshot.
bool SnapshotLookup::indexes(const StoreSnapshot& snapshot) const {
  return snapshot.productsByReparto == products_ && snapshot.eslTags == tags_;
}

const SnapshotLookup::Placed* SnapshotLookup::placed(std::string_view productId) const {
  const auto* at = productIndex_.find(textHash(productId),
                                      [&](std::uint32_t position) { return placed_[position].product->id == productId; });
  return at ? &placed_[*at] : nullptr;
}

const Product* SnapshotLookup::product(std::string_view productId) const {
  const auto* found = placed(productId);
  return found ? found->product : nullptr;
}

const std::string* SnapshotLookup::repartoIdOf(std::string_view productId) const {
  const auto* found = placed(productId);
  return found ? found->repartoId : nullptr;
}

const EslTag* SnapshotLookup::tagFor(std::string_view productId) const {
  if (!tags_) return nullptr;
  const auto* at = tagIndex_.find(textHash(productId), [&](std::uint32_t position) {
    const auto& bound = (*tags_)[position].productId;
    return bound && std::string_view(*bound) == productId;
  });
  return at ? &(*tags_)[*at] : nullptr;
}

}  // namespace lumaro::store
