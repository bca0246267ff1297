#include "core/store/snapshot_draft.h"

#include <algorithm>

#include "core/protocol/iso8601.h"
#include "core/store/price.h"

namespace lumaro::store {

std::string foldCase(std::string_view text) {
  std::string folded(text);
  for (std::size_t i = 0; i < folded.size(); ++i) {
    const auto byte = static_cast<unsigned char>(folded[i]);
    if (byte >= 'A' && byte <= 'Z') {
      folded[i] = static_cast<char>(byte - 'A' + 'a');
    } else if (byte == 0xC3 && i + 1 < folded.size()) {
      // U+00C0–U+00DE are the capitals of U+00E0–U+00FE, except U+00D7 (×).
      const auto next = static_cast<unsigned char>(folded[i + 1]);
      if (next >= 0x80 && next <= 0x9E && next != 0x97) folded[i + 1] = static_cast<char>(next + 0x20);
      ++i;
    }
  }
  return folded;
}

// ---- PositionIndex ----

void PositionIndex::add(std::string_view key, std::uint32_t position) {
  auto found = map_.find(key);
  if (found == map_.end()) found = map_.try_emplace(std::string(key)).first;
  auto& positions = found->second;
  positions.insert(std::upper_bound(positions.begin(), positions.end(), position), position);
}

void PositionIndex::remove(std::string_view key, std::uint32_t position) {
  const auto found = map_.find(key);
  if (found == map_.end()) return;
  auto& positions = found->second;
  const auto at = std::lower_bound(positions.begin(), positions.end(), position);
  if (at != positions.end() && *at == position) positions.erase(at);
  if (positions.empty()) map_.erase(found);
}

std::span<const std::uint32_t> PositionIndex::find(std::string_view key) const {
  const auto found = map_.find(key);
  if (found == map_.end()) return {};
  return found->second;
}

// ---- construction and result ----

namespace {

const std::vector<EslTag> NO_TAGS;
const std::vector<Reparto> NO_REPARTOS;
const boost::json::array NO_DESIGNS;

// Small batches look products up by scanning; after this many scans an index pays.
constexpr int SCANS_BEFORE_INDEX = 8;

std::string codeKey(std::string_view code) { return foldCase(trimWhitespace(code)); }

}  // namespace

SnapshotDraft::SnapshotDraft(const StoreSnapshot& base)
    : storeName(base.storeName),
      storePlan(base.storePlan),
      storeAvatarUrl(base.storeAvatarUrl),
      templateId(base.templateId),
      base_(base),
      baseTags_(base.eslTags ? base.eslTags.get() : &NO_TAGS),
      baseQueue_(base.enqueuedPrices.get()),
      baseRepartos_(base.repartos),
      plan_(base.plan),
      designs_(base.designTemplates) {
  if (!baseRepartos_) baseRepartos_ = std::shared_ptr<const std::vector<Reparto>>(&NO_REPARTOS, [](const auto*) {});
  if (!plan_) plan_ = std::make_shared<const plan::StorePlan>();
  if (!designs_) designs_ = std::shared_ptr<const boost::json::array>(&NO_DESIGNS, [](const auto*) {});
  if (base.productsByReparto) {
    const auto& map = *base.productsByReparto;
    slots_.reserve(map.size());
    order_.reserve(map.size());
    slotByKey_.reserve(map.size());
    for (const auto& [key, list] : map) {
      const auto index = static_cast<std::uint32_t>(slots_.size());
      slots_.push_back(Slot{key, list, {}, false});
      order_.push_back(index);
      slotByKey_.emplace(key, index);
    }
  }
}

StoreSnapshot SnapshotDraft::finish(std::int64_t nowMs) && {
  StoreSnapshot result = base_;
  if (productsTouched_) {
    auto map = std::make_shared<ProductsByReparto>();
    map->reserve(order_.size());
    for (const std::uint32_t index : order_) {
      Slot& slot = slots_[index];
      if (!slot.copied) {
        map->insertOrAssign(slot.key, slot.original ? slot.original : std::make_shared<const ProductList>());
        continue;
      }
      ProductList list;
      list.reserve(slot.items.size());
      for (const Item& item : slot.items) {
        if (item.owned != nullptr) {
          list.push_back(std::move(*item.owned));
        } else if (item.product != nullptr) {
          list.push_back(*item.product);
        }
      }
      map->insertOrAssign(slot.key, std::make_shared<const ProductList>(std::move(list)));
    }
    result.productsByReparto = std::move(map);
  }
  if (tagsCopied_) {
    std::vector<EslTag> tags;
    tags.reserve(tags_.size());
    for (std::size_t i = 0; i < tags_.size(); ++i) {
      if (!tagRemoved_[i]) tags.push_back(std::move(tags_[i]));
    }
    result.eslTags = std::make_shared<const std::vector<EslTag>>(std::move(tags));
  }
  if (queueCopied_) {
    EnqueuedPrices queue;
    queue.reserve(queuePosition_.size());
    for (std::size_t i = 0; i < queue_.size(); ++i) {
      if (!queueRemoved_[i]) queue.insertOrAssign(queue_[i].first, queue_[i].second);
    }
    // An empty queue is stored as none, as the migration stores it.
    result.enqueuedPrices = queue.empty() ? nullptr : std::make_shared<const EnqueuedPrices>(std::move(queue));
  }
  if (repartosCopy_) result.repartos = std::make_shared<const std::vector<Reparto>>(std::move(*repartosCopy_));
  if (planCopy_) {
    result.plan = std::make_shared<const plan::StorePlan>(std::move(*planCopy_));
  } else if (plan_ != base_.plan) {
    result.plan = plan_;
  }
  result.storeName = std::move(storeName);
  result.storePlan = std::move(storePlan);
  result.storeAvatarUrl = std::move(storeAvatarUrl);
  result.templateId = templateId;
  result.updatedAt = protocol::formatIso8601(nowMs);
  return result;
}

// ---- products ----

const Product* SnapshotDraft::productAt(const Slot& slot, std::uint32_t position) const {
  if (slot.copied) return slot.items[position].product;
  return &(*slot.original)[position];
}

const Product& SnapshotDraft::product(ProductRef ref) const { return *productAt(slots_[ref.slot], ref.position); }

const std::string& SnapshotDraft::repartoOf(ProductRef ref) const { return slots_[ref.slot].key; }

void SnapshotDraft::copySlot(Slot& slot) {
  productsTouched_ = true;
  if (slot.copied) return;
  if (slot.original) {
    slot.items.reserve(slot.original->size());
    for (const Product& item : *slot.original) slot.items.push_back(Item{&item, nullptr});
  }
  slot.copied = true;
}

std::uint32_t SnapshotDraft::slotFor(std::string_view repartoId) {
  productsTouched_ = true;
  if (const auto found = slotByKey_.find(repartoId); found != slotByKey_.end()) return found->second;
  const auto index = static_cast<std::uint32_t>(slots_.size());
  slots_.push_back(Slot{std::string(repartoId), nullptr, {}, true});
  order_.push_back(index);
  slotByKey_.emplace(std::string(repartoId), index);
  return index;
}

void SnapshotDraft::detachSlot(std::uint32_t slot) {
  productsTouched_ = true;
  order_.erase(std::find(order_.begin(), order_.end(), slot));
  slotByKey_.erase(slots_[slot].key);
}

std::optional<SnapshotDraft::ProductRef> SnapshotDraft::scanSlot(std::uint32_t index, std::string_view id) const {
  const Slot& slot = slots_[index];
  const std::size_t count = slot.copied ? slot.items.size() : (slot.original ? slot.original->size() : 0);
  for (std::size_t position = 0; position < count; ++position) {
    const Product* item = productAt(slot, static_cast<std::uint32_t>(position));
    if (item != nullptr && item->id == id) return ProductRef{index, static_cast<std::uint32_t>(position)};
  }
  return std::nullopt;
}

std::optional<SnapshotDraft::ProductRef> SnapshotDraft::scanForProduct(std::string_view id,
                                                                       std::optional<std::string_view> hint) const {
  std::optional<std::uint32_t> hinted;
  if (hint) {
    if (const auto found = slotByKey_.find(*hint); found != slotByKey_.end()) {
      hinted = found->second;
      if (auto ref = scanSlot(*hinted, id)) return ref;
    }
  }
  for (const std::uint32_t index : order_) {
    if (index == hinted) continue;
    if (auto ref = scanSlot(index, id)) return ref;
  }
  return std::nullopt;
}

void SnapshotDraft::buildProductIndex() {
  productIndexBuilt_ = true;
  std::size_t total = 0;
  for (const std::uint32_t index : order_) {
    const Slot& slot = slots_[index];
    total += slot.copied ? slot.items.size() : (slot.original ? slot.original->size() : 0);
  }
  productIndex_.reserve(total);
  forEachProduct([this](ProductRef ref, const Product& item) {
    const auto [at, inserted] = productIndex_.try_emplace(item.id, ref);
    if (!inserted) duplicateIds_.insert(at->first);
  });
}

std::optional<SnapshotDraft::ProductRef> SnapshotDraft::findProduct(std::string_view id,
                                                                    std::optional<std::string_view> hint) {
  if (!productIndexBuilt_) {
    if (scansBeforeIndex_ < SCANS_BEFORE_INDEX) {
      ++scansBeforeIndex_;
      return scanForProduct(id, hint);
    }
    buildProductIndex();
  }
  if (duplicateIds_.contains(id)) return scanForProduct(id, hint);
  const auto found = productIndex_.find(id);
  if (found == productIndex_.end()) return std::nullopt;
  return found->second;
}

void SnapshotDraft::indexAppended(const Product& item, ProductRef ref) {
  if (!productIndexBuilt_ || duplicateIds_.contains(item.id)) return;
  const auto [at, inserted] = productIndex_.try_emplace(item.id, ref);
  if (!inserted) duplicateIds_.insert(at->first);
}

Product& SnapshotDraft::editProduct(ProductRef ref) {
  Slot& slot = slots_[ref.slot];
  copySlot(slot);
  Item& item = slot.items[ref.position];
  if (item.owned == nullptr) {
    // The index keeps its view of the old copy's id, which stays alive with the draft.
    auto& copy = arena_.emplace_back(std::make_unique<Product>(*item.product));
    item = Item{copy.get(), copy.get()};
  }
  return *item.owned;
}

void SnapshotDraft::removeProduct(ProductRef ref) {
  Slot& slot = slots_[ref.slot];
  copySlot(slot);
  Item& item = slot.items[ref.position];
  if (productIndexBuilt_ && !duplicateIds_.contains(item.product->id)) productIndex_.erase(item.product->id);
  item = Item{nullptr, nullptr};
}

SnapshotDraft::ProductRef SnapshotDraft::appendProduct(std::string_view repartoId, Product added) {
  const std::uint32_t index = slotFor(repartoId);
  Slot& slot = slots_[index];
  copySlot(slot);
  auto& owned = arena_.emplace_back(std::make_unique<Product>(std::move(added)));
  const ProductRef ref{index, static_cast<std::uint32_t>(slot.items.size())};
  slot.items.push_back(Item{owned.get(), owned.get()});
  indexAppended(*owned, ref);
  return ref;
}

SnapshotDraft::ProductRef SnapshotDraft::moveProduct(ProductRef ref, std::string_view toRepartoId) {
  Slot& from = slots_[ref.slot];
  copySlot(from);
  const Item moved = from.items[ref.position];
  from.items[ref.position] = Item{nullptr, nullptr};
  const std::uint32_t index = slotFor(toRepartoId);
  Slot& to = slots_[index];  // after slotFor: slots_ may have grown
  copySlot(to);
  const ProductRef target{index, static_cast<std::uint32_t>(to.items.size())};
  to.items.push_back(moved);
  if (productIndexBuilt_ && !duplicateIds_.contains(moved.product->id)) productIndex_[moved.product->id] = target;
  return target;
}

bool SnapshotDraft::hasProductList(std::string_view repartoId) const { return slotByKey_.contains(repartoId); }

void SnapshotDraft::ensureProductList(std::string_view repartoId) { slotFor(repartoId); }

void SnapshotDraft::dissolveProductList(std::string_view repartoId, std::string_view into) {
  const auto found = slotByKey_.find(repartoId);
  if (found == slotByKey_.end()) return;
  const std::uint32_t index = found->second;
  copySlot(slots_[index]);
  detachSlot(index);
  const std::uint32_t target = slotFor(into);
  copySlot(slots_[target]);
  // Index by index: slots_ does not grow below, but keep no reference across slotFor.
  for (std::size_t i = 0; i < slots_[index].items.size(); ++i) {
    const Item moved = slots_[index].items[i];
    if (moved.product == nullptr) continue;
    Slot& to = slots_[target];
    const ProductRef ref{target, static_cast<std::uint32_t>(to.items.size())};
    to.items.push_back(moved);
    if (productIndexBuilt_ && !duplicateIds_.contains(moved.product->id)) productIndex_[moved.product->id] = ref;
  }
  slots_[index].items.clear();
}

void SnapshotDraft::resetProducts() {
  productsTouched_ = true;
  order_.clear();
  slotByKey_.clear();
  productIndex_.clear();
  duplicateIds_.clear();
}

void SnapshotDraft::clearProducts() {
  resetProducts();
  productIndexBuilt_ = true;  // no products: the empty index is exact
}

void SnapshotDraft::replaceProducts(const ProductsByReparto& catalogue) {
  resetProducts();
  productIndexBuilt_ = false;
  scansBeforeIndex_ = 0;
  for (const auto& [key, list] : catalogue) {
    const auto index = static_cast<std::uint32_t>(slots_.size());
    slots_.push_back(Slot{key, list, {}, false});
    if (slotByKey_.emplace(key, index).second) order_.push_back(index);
  }
}

std::unordered_set<std::string, TextHash, std::equal_to<>> SnapshotDraft::allProductIds() const {
  std::unordered_set<std::string, TextHash, std::equal_to<>> ids;
  forEachProduct([&ids](ProductRef, const Product& item) { ids.insert(item.id); });
  return ids;
}

// ---- labels ----

const EslTag* SnapshotDraft::tag(std::uint32_t position) const {
  if (!tagsCopied_) return &(*baseTags_)[position];
  return tagRemoved_[position] ? nullptr : &tags_[position];
}

void SnapshotDraft::copyTags() {
  if (tagsCopied_) return;
  tags_ = *baseTags_;
  tagRemoved_.assign(tags_.size(), 0);
  tagsCopied_ = true;
}

void SnapshotDraft::indexTag(const EslTag& item, std::uint32_t position) {
  if (item.id) tagsById_.add(*item.id, position);
  if (item.productId) tagsByProduct_.add(*item.productId, position);
  if (item.eslCode) {
    const std::string key = codeKey(*item.eslCode);
    if (!key.empty()) tagsByCode_.add(key, position);
  }
}

void SnapshotDraft::unindexTag(const EslTag& item, std::uint32_t position) {
  if (item.id) tagsById_.remove(*item.id, position);
  if (item.productId) tagsByProduct_.remove(*item.productId, position);
  if (item.eslCode) {
    const std::string key = codeKey(*item.eslCode);
    if (!key.empty()) tagsByCode_.remove(key, position);
  }
}

void SnapshotDraft::buildTagIndexes() {
  if (tagIndexesBuilt_) return;
  tagIndexesBuilt_ = true;
  for (std::size_t i = 0; i < tagPositions(); ++i) {
    if (const EslTag* item = tag(static_cast<std::uint32_t>(i))) indexTag(*item, static_cast<std::uint32_t>(i));
  }
}

std::span<const std::uint32_t> SnapshotDraft::tagsWithId(std::string_view id) {
  buildTagIndexes();
  return tagsById_.find(id);
}

std::span<const std::uint32_t> SnapshotDraft::tagsBoundTo(std::string_view productId) {
  buildTagIndexes();
  return tagsByProduct_.find(productId);
}

std::span<const std::uint32_t> SnapshotDraft::tagsWithCode(std::string_view code) {
  buildTagIndexes();
  return tagsByCode_.find(codeKey(code));
}

void SnapshotDraft::setTagProduct(std::uint32_t position, std::optional<std::string> productId) {
  editTag(position, [&productId](EslTag& item) {
    item.productId = std::move(productId);
    item.extra.stable_erase("productId");
  });
}

void SnapshotDraft::appendTag(EslTag added) {
  copyTags();
  const auto position = static_cast<std::uint32_t>(tags_.size());
  tags_.push_back(std::move(added));
  tagRemoved_.push_back(0);
  if (tagIndexesBuilt_) indexTag(tags_.back(), position);
}

void SnapshotDraft::removeTag(std::uint32_t position) {
  copyTags();
  if (tagRemoved_[position]) return;
  if (tagIndexesBuilt_) unindexTag(tags_[position], position);
  tagRemoved_[position] = 1;
}

void SnapshotDraft::unbindAllTags() {
  for (std::uint32_t i = 0; i < tagPositions(); ++i) {
    const EslTag* item = tag(i);
    if (item != nullptr && item->productId) setTagProduct(i, std::nullopt);
  }
}

// ---- queue ----

void SnapshotDraft::copyQueue() {
  if (queueCopied_) return;
  queueCopied_ = true;
  if (baseQueue_ == nullptr) return;
  queue_.reserve(baseQueue_->size());
  queuePosition_.reserve(baseQueue_->size());
  for (const auto& [productId, cents] : *baseQueue_) {
    queuePosition_.emplace(productId, static_cast<std::uint32_t>(queue_.size()));
    queue_.emplace_back(productId, cents);
  }
  queueRemoved_.assign(queue_.size(), 0);
}

void SnapshotDraft::enqueue(std::string_view productId, std::int64_t cents) {
  copyQueue();
  if (const auto found = queuePosition_.find(productId); found != queuePosition_.end()) {
    queue_[found->second].second = cents;
    return;
  }
  queuePosition_.emplace(std::string(productId), static_cast<std::uint32_t>(queue_.size()));
  queue_.emplace_back(std::string(productId), cents);
  queueRemoved_.push_back(0);
}

void SnapshotDraft::dequeue(std::string_view productId) {
  // A product that was never queued costs no copy of the queue.
  if (!queueCopied_ && (baseQueue_ == nullptr || !baseQueue_->contains(productId))) return;
  copyQueue();
  const auto found = queuePosition_.find(productId);
  if (found == queuePosition_.end()) return;
  queueRemoved_[found->second] = 1;
  queuePosition_.erase(found);
}

void SnapshotDraft::clearQueue() {
  queueCopied_ = true;
  queue_.clear();
  queueRemoved_.clear();
  queuePosition_.clear();
}

// ---- departments and plan ----

std::vector<Reparto>& SnapshotDraft::editRepartos() {
  if (!repartosCopy_) repartosCopy_.emplace(*baseRepartos_);
  return *repartosCopy_;
}

plan::StorePlan& SnapshotDraft::editPlan() {
  if (!planCopy_) planCopy_.emplace(*plan_);
  return *planCopy_;
}

void SnapshotDraft::setPlan(plan::StorePlanPtr replacement) {
  planCopy_.reset();
  plan_ = std::move(replacement);
}

}  // namespace lumaro::store
