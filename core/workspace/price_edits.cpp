#include "core/workspace/price_edits.h"

#include "core/store/price.h"

namespace lumaro::workspace {

std::string zoneEditKey(std::string_view zoneKey, std::string_view productId) {
  std::string key;
  key.reserve(zoneKey.size() + 1 + productId.size());
  key.append(zoneKey).append(":").append(productId);
  return key;
}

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
    if (!seen) firstBound_.insert(hash, static_cast<std::uint32_t>(position));
  }
}

bool SendableTags::has(std::string_view productId) const {
  const std::uint32_t* position = firstBound_.find(
      store::textHash(productId), [&](std::uint32_t at) { return *(*tags_)[at].productId == productId; });
  return position != nullptr && !store::trimWhitespace(*(*tags_)[*position].eslCode).empty();
}

ListPendingSet listPendingSet(const store::StoreSnapshot& snapshot, const PriceEdits& edits,
                              const UltimiCambiWindow& window) {
  ListPendingSet set;
  const store::EnqueuedPrices* enqueued = snapshot.enqueuedPrices.get();
  const auto& listEdits = edits.list.entries();
  // The list edits by position, to mark those whose product the loop below takes.
  store::FlatIndex<std::uint32_t> editAt;
  editAt.reserve(listEdits.size());
  for (std::size_t i = 0; i < listEdits.size(); ++i) {
    editAt.insert(store::textHash(listEdits[i].first), static_cast<std::uint32_t>(i));
  }
  std::vector<char> alreadyIn(listEdits.size(), 0);
  if (snapshot.productsByReparto) {
    for (const auto& [repartoId, list] : *snapshot.productsByReparto) {
      if (!list) continue;
      for (const auto& product : *list) {
        if (!isPendingPriceChange(*product, enqueued, window)) continue;
        set.ids.push_back(product->id);
        const std::uint32_t* edit = editAt.find(store::textHash(product->id),
                                                [&](std::uint32_t at) { return listEdits[at].first == product->id; });
        if (edit != nullptr) alreadyIn[*edit] = 1;
      }
    }
  }
  for (std::size_t i = 0; i < listEdits.size(); ++i) {
    if (alreadyIn[i] == 0) set.ids.push_back(listEdits[i].first);
  }
  const SendableTags sendable(snapshot);
  for (const auto& productId : set.ids) set.sendable += sendable.has(productId) ? 1 : 0;
  return set;
}

}  // namespace lumaro::workspace
