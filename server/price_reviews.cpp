/*
 * Carries pushed prices from the integration to the catalogue: extendReview gathers them in one
 * pending review, priceReviewJson shows it to the operator, and approvalOps turns the approved
 * items into store operations. The functions keep no state and write nothing; the caller stores
 * the review and applies the operations.
 */
#include "server/price_reviews.h"

#include <algorithm>
#include <unordered_set>

#include "core/store/price.h"

namespace lumaro::server {
namespace json = boost::json;

json::object priceReviewJson(const PendingReview& review, const CatalogueLookup& catalogue) {
  json::array items;
  for (const auto& item : review.items) {
    const auto* entry = catalogue.byId(item.productId);
    if (!entry) continue;
    const auto& product = *entry->product;
    items.push_back(json::object{{"productId", item.productId},
                                 {"name", product.name.value_or("")},
                                 {"ean", product.ean.value_or(item.ean)},
                                 {"oldPrice", product.price.value_or("")},
                                 {"newPrice", store::formatCentsForDisplay(item.newCents)},
                                 {"newCents", item.newCents},
                                 {"hasEsl", catalogue.hasLabel(item.productId)},
                                 {"repartoId", entry->repartoId}});
  }
  return {{"reviewId", review.reviewId}, {"items", std::move(items)}};
}

PendingReview extendReview(std::optional<PendingReview> pending, const std::vector<PushedPrice>& pushed,
                           const std::string& newReviewId) {
  // newReviewId is used only when no review is pending; otherwise the old id stays, so a review
  // the operator has open keeps its identity.
  auto review = pending ? std::move(*pending) : PendingReview{newReviewId, {}};
  for (const auto& price : pushed) {
    // The search also sees items added earlier in this loop, so a product listed twice in one push
    // ends up once, with the last price.
    const auto same = std::find_if(review.items.begin(), review.items.end(),
                                   [&](const PushedPrice& item) { return item.productId == price.productId; });
    if (same != review.items.end()) {
      *same = price;
    } else {
      review.items.push_back(price);
    }
  }
  return review;
}

std::vector<store::StoreOp> approvalOps(const PendingReview& review, const CatalogueLookup& catalogue,
                                        const std::optional<std::vector<std::string>>& selected,
                                        const std::string& now) {
  std::unordered_set<std::string> chosen;
  if (selected) chosen.insert(selected->begin(), selected->end());
  std::vector<store::StoreOp> ops;
  for (const auto& item : review.items) {
    // An empty selection is not the same as none: with an empty list nothing is chosen and no
    // operation results.
    if (selected && !chosen.contains(item.productId)) continue;
    const auto* entry = catalogue.byId(item.productId);
    if (!entry) continue;
    // Taken from the catalogue now and not at push time, so priceOriginal is the price being
    // replaced at approval; it is empty when the product has no price.
    const auto current = entry->product->price.value_or("");
    const auto next = store::formatCentsForDisplay(item.newCents);
    if (store::pricesAreEqual(current, next)) continue;
    json::object patch{{"price", next}, {"priceOriginal", current}, {"priceChangedAt", now}};
    ops.emplace_back(store::ops::PatchProduct{item.productId, entry->repartoId, std::move(patch)});
  }
  return ops;
}

}  // namespace lumaro::server
