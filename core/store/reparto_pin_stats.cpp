/*
 * Collects the ids of products shown by a coded label, then counts each department's products
 * against that set.
 */
#include "core/store/reparto_pin_stats.h"

#include <string_view>
#include <unordered_set>

#include "core/store/price.h"

namespace lumaro::store {

InsertionOrderedMap<plan::RepartoPinStats> buildRepartoPinStats(const ProductsByReparto& productsByReparto,
                                                                std::span<const EslTag> eslTags) {
  // The set holds views into eslTags, which must stay unchanged while it is in use. Being a set,
  // it makes a product with several labels count once.
  std::unordered_set<std::string_view> tagged;
  tagged.reserve(eslTags.size());
  for (const auto& tag : eslTags) {
    if (!tag.eslCode || trimWhitespace(*tag.eslCode).empty() || !tag.productId) continue;
    const std::string_view productId = trimWhitespace(*tag.productId);
    if (!productId.empty()) tagged.insert(productId);
  }

  InsertionOrderedMap<plan::RepartoPinStats> stats;
  stats.reserve(productsByReparto.size());
  for (const auto& [repartoId, products] : productsByReparto) {
    plan::RepartoPinStats entry;
    // A department with a null list still gets an entry, with its counts left as initialised.
    if (products) {
      entry.productCount = static_cast<std::int64_t>(products->size());
      for (const auto& product : *products) {
        if (tagged.contains(product->id)) ++entry.taggedCount;
      }
    }
    stats.insertOrAssign(repartoId, entry);
  }
  return stats;
}

}  // namespace lumaro::store
