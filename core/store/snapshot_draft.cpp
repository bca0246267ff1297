/*
 * Collects a batch of edits against one base snapshot and builds the changed snapshot from them,
 * copying a part when it is first written. Products sit in slots, one per department list, and are
 * addressed by slot and position; labels and queue entries are addressed by position. Removing
 * something leaves a gap at its position instead of shifting what follows, so references and index
 * entries taken earlier still fit. Hash indexes are built from the current state when a lookup
 * first needs them, and later edits must keep them in step. finish drops the gaps and moves the
 * edited parts out, so it is the draft's last call.
 */
#include "core/store/snapshot_draft.h"

#include <algorithm>
#include <array>

#include "core/protocol/iso8601.h"
#include "core/store/case_fold.h"
#include "core/store/price.h"

namespace lumaro::store {

// ---- construction and result ----

namespace {

const std::vector<EslTag> NO_TAGS;
const std::vector<Reparto> NO_REPARTOS;
const boost::json::array NO_DESIGNS;

// Small batches look products up by scanning; after this many scans an index pays.
constexpr int SCANS_BEFORE_INDEX = 3;

// Lookup form of a label code: " Ab12 " and "AB12" give the same key, and a blank code gives an
// empty one, which is not indexed.
std::string codeKey(std::string_view code) { return foldCase(trimWhitespace(code)); }

}  // namespace

// Takes pointers to the base's parts and copies no product, label or queue entry. Slots are
// created in map order, so order_ starts as 0, 1, 2 and so on.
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
  // This plan differs from the base's null pointer, so finish stores it even if nobody edits the
  // plan.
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

// Starts from a copy of the base, which shares its parts, and replaces those the draft has
// touched. Owned products, labels and the edited plan are moved out, so the draft must not be read
// afterwards.
StoreSnapshot SnapshotDraft::finish(std::int64_t nowMs) && {
  StoreSnapshot result = base_;
  if (productsTouched_) {
    auto map = std::make_shared<ProductsByReparto>();
    map->reserve(order_.size());
    for (const std::uint32_t index : order_) {
      Slot& slot = slots_[index];
      // A list whose products were not touched goes back as the same shared pointer, even though
      // the map around it is new. A null list becomes an empty one.
      if (!slot.copied) {
        map->insertOrAssign(slot.key, slot.original ? slot.original : std::make_shared<const ProductList>());
        continue;
      }
      ProductList list;
      list.reserve(slot.items.size());
      for (const Item& item : slot.items) {
        // An owned product is handed over and a shared one gets one more reference; neither is
        // copied. A gap matches neither case, so [A, gap, B] becomes [A, B].
        if (item.owned != nullptr) {
          list.push_back(std::move(*item.owned));
        } else if (item.shared != nullptr) {
          list.push_back(*item.shared);
        }
      }
      map->insertOrAssign(slot.key, std::make_shared<const ProductList>(std::move(list)));
    }
    result.productsByReparto = std::move(map);
  }
  if (tagsCopied_) {
    // Compacted in place: the draft's own copy becomes the result's list.
    std::size_t kept = 0;
    // With label 1 of 0 to 3 removed, label 2 moves to place 1 and label 3 to place 2, then the
    // tail from 3 is erased. The kept != i test avoids moving a label onto itself before the first
    // gap.
    for (std::size_t i = 0; i < tags_.size(); ++i) {
      if (tagRemoved_[i]) continue;
      if (kept != i) tags_[kept] = std::move(tags_[i]);
      ++kept;
    }
    tags_.erase(tags_.begin() + static_cast<std::ptrdiff_t>(kept), tags_.end());
    result.eslTags = std::make_shared<const std::vector<EslTag>>(std::move(tags_));
  }
  // A queue that only lost entries was not copied, so the survivors are read from the base here;
  // after an addition or a price change they come from queue_.
  if (queueCopied_ || queueTracked_) {
    EnqueuedPrices queue;
    queue.reserve(queueLive_);
    const std::size_t count = queuePositions();
    for (std::size_t i = 0; i < count; ++i) {
      if (isUnqueued(i)) continue;
      const auto& [productId, cents] = queueCopied_ ? queue_[i] : baseQueue_->entries()[i];
      queue.insertOrAssign(productId, cents);
    }
    // An empty queue is stored as none, as the migration stores it.
    result.enqueuedPrices = queue.empty() ? nullptr : std::make_shared<const EnqueuedPrices>(std::move(queue));
  }
  if (repartosCopy_) result.repartos = std::make_shared<const std::vector<Reparto>>(std::move(*repartosCopy_));
  // An edited plan comes first: editPlan copies whatever setPlan last put in place, and setPlan
  // discards earlier edits, so the later of the two calls wins.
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
  if (slot.copied) return slot.items[position].get();
  return (*slot.original)[position].get();
}

// The reference must name a product still in place; one that was removed or moved away leaves a
// null here.
const Product& SnapshotDraft::product(ProductRef ref) const { return *productAt(slots_[ref.slot], ref.position); }

const std::string& SnapshotDraft::repartoOf(ProductRef ref) const { return slots_[ref.slot].key; }

// Turns the shared list into items that point at its elements, without copying any product.
// Positions stay the same, so references taken before remain valid. `original` stays set because
// it keeps alive the pointers the items refer to.
void SnapshotDraft::copySlot(Slot& slot) {
  productsTouched_ = true;
  if (slot.copied) return;
  if (slot.original) {
    slot.items.reserve(slot.original->size());
    for (const ProductPtr& item : *slot.original) slot.items.push_back(Item{&item, nullptr});
  }
  slot.copied = true;
}

// Marks the products as touched even when the list already exists, so finish rebuilds the map.
// Adding a slot may reallocate slots_: a Slot reference held across this call can dangle, while
// slot numbers stay good.
std::uint32_t SnapshotDraft::slotFor(std::string_view repartoId) {
  productsTouched_ = true;
  if (const auto found = slotByKey_.find(repartoId); found != slotByKey_.end()) return found->second;
  const auto index = static_cast<std::uint32_t>(slots_.size());
  // A new slot starts as copied: it has no original to read, and its empty item list is already
  // valid.
  slots_.push_back(Slot{std::string(repartoId), nullptr, {}, true});
  order_.push_back(index);
  slotByKey_.emplace(std::string(repartoId), index);
  return index;
}

// Takes the list out of the map but leaves its slot in slots_, so the numbers of the other slots
// do not shift. The slot must still be in order_, as erasing at end() is undefined.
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

// With lists A, B, C and the hint B, the order is B, A, C. An unknown hint leaves `hinted` empty,
// which equals no slot number, so each list is scanned in map order.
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

SnapshotDraft::ProductsWithHashes SnapshotDraft::productsWithHashes() const {
  // Counts gaps too, so this is an upper bound used only to reserve memory.
  std::size_t total = 0;
  for (const std::uint32_t index : order_) {
    const Slot& slot = slots_[index];
    total += slot.copied ? slot.items.size() : (slot.original ? slot.original->size() : 0);
  }
  ProductsWithHashes out;
  out.products.reserve(total);
  out.hashes.reserve(total);
  forEachProduct([&](ProductRef ref, const Product& item) {
    out.products.emplace_back(ref, &item);
    out.hashes.push_back(textHash(item.id));
  });
  return out;
}

void SnapshotDraft::buildProductIndex() {
  productIndexBuilt_ = true;
  // Every hash first, then the slots in order, fetched ahead.
  const auto withHashes = productsWithHashes();
  const auto& items = withHashes.products;
  const auto& hashes = withHashes.hashes;
  productIndex_.reserve(items.size());
  // Goes through the products in map order, so the first holder of an id gets the index entry and
  // a later one marks the id as duplicate.
  lookUpInOrder(productIndex_, hashes, [&](std::size_t i, std::uint64_t hash) {
    indexAppended(*items[i].second, items[i].first, hash);
  });
}

// The first three calls scan and the fourth builds the index, unless clearProducts has already
// declared the empty index complete.
std::optional<SnapshotDraft::ProductRef> SnapshotDraft::findProduct(std::string_view id,
                                                                    std::optional<std::string_view> hint) {
  if (!productIndexBuilt_) {
    if (scansBeforeIndex_ < SCANS_BEFORE_INDEX) {
      ++scansBeforeIndex_;
      return scanForProduct(id, hint);
    }
    buildProductIndex();
  }
  // The hint matters only when several products share an id, and those are scanned. For other ids
  // there is a single candidate, so the index can ignore the hint.
  if (isDuplicateId(id)) return scanForProduct(id, hint);
  const ProductRef* found = productIndex_.find(hashOf(id), [&](ProductRef ref) { return product(ref).id == id; });
  if (found == nullptr) return std::nullopt;
  return *found;
}

void SnapshotDraft::indexAppended(const Product& item, ProductRef ref) {
  // Before the index is built nothing needs recording: the build reads the slots as they are then.
  if (productIndexBuilt_) indexAppended(item, ref, hashOf(item.id));
}

void SnapshotDraft::indexAppended(const Product& item, ProductRef ref, std::uint64_t hash) {
  if (isDuplicateId(item.id)) return;
  // If A is indexed in one department and appended to another, its id joins duplicateIds_. The old
  // entry stays behind, but findProduct tests for duplicates first and no longer consults it for
  // A.
  if (productIndex_.find(hash, [&](ProductRef other) { return product(other).id == item.id; }) != nullptr) {
    duplicateIds_.insert(item.id);  // looked up by scanning from now on
    return;
  }
  productIndex_.insert(hash, ref);
}

// Follows a product to its new place. Duplicate ids are skipped because their lookups scan the
// slots anyway.
void SnapshotDraft::reindexProduct(const std::string& id, ProductRef from, ProductRef to) {
  if (productIndexBuilt_ && !isDuplicateId(id)) productIndex_.replace(hashOf(id), from, to);
}

// The first edit copies the product into owned_, and later edits return that same copy. A pointer
// to the product obtained earlier still shows the unedited one.
Product& SnapshotDraft::editProduct(ProductRef ref) {
  Slot& slot = slots_[ref.slot];
  copySlot(slot);
  Item& item = slot.items[ref.position];
  if (item.owned == nullptr) item = Item{nullptr, &owned_.emplace_back(std::make_shared<Product>(**item.shared))};
  return **item.owned;
}

void SnapshotDraft::removeProduct(ProductRef ref) {
  Slot& slot = slots_[ref.slot];
  copySlot(slot);
  Item& item = slot.items[ref.position];
  // The id is read through the item, so the index entry has to go before the item is emptied.
  const std::string& id = item.get()->id;
  if (productIndexBuilt_ && !isDuplicateId(id)) productIndex_.erase(hashOf(id), ref);
  item = Item{nullptr, nullptr};
}

// The draft owns this product from the start, so a later editProduct changes it in place without
// another copy.
SnapshotDraft::ProductRef SnapshotDraft::appendProduct(std::string_view repartoId, Product added) {
  return appendItem(repartoId, Item{nullptr, &owned_.emplace_back(std::make_shared<Product>(std::move(added)))});
}

SnapshotDraft::ProductRef SnapshotDraft::appendProduct(std::string_view repartoId, ProductPtr added) {
  return appendItem(repartoId, Item{&handed_.emplace_back(std::move(added)), nullptr});
}

SnapshotDraft::ProductRef SnapshotDraft::appendItem(std::string_view repartoId, Item item) {
  const std::uint32_t index = slotFor(repartoId);
  Slot& slot = slots_[index];
  // Must come before the position is taken: an uncopied slot has no items yet, so the new product
  // would be given position 0.
  copySlot(slot);
  const ProductRef ref{index, static_cast<std::uint32_t>(slot.items.size())};
  slot.items.push_back(item);
  indexAppended(*item.get(), ref);
  return ref;
}

// Moves the item's pointer, not the product, to the end of the target list and leaves a gap
// behind. The old reference is dead afterwards; callers go on with the returned one. Moving within
// the same department sends the product to the end of its list.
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
  reindexProduct(moved.get()->id, ref, target);
  return target;
}

bool SnapshotDraft::hasProductList(std::string_view repartoId) const { return slotByKey_.contains(repartoId); }

void SnapshotDraft::ensureProductList(std::string_view repartoId) { slotFor(repartoId); }

void SnapshotDraft::dissolveProductList(std::string_view repartoId, std::string_view into) {
  const auto found = slotByKey_.find(repartoId);
  if (found == slotByKey_.end()) return;
  const std::uint32_t index = found->second;
  copySlot(slots_[index]);
  // Detached before slotFor runs, so if `into` is the same department a new list is created at the
  // end of the map and the products still survive.
  detachSlot(index);
  const std::uint32_t target = slotFor(into);
  copySlot(slots_[target]);
  // Index by index: slots_ does not grow below, but keep no reference across slotFor.
  for (std::size_t i = 0; i < slots_[index].items.size(); ++i) {
    const Item moved = slots_[index].items[i];
    if (moved.get() == nullptr) continue;
    Slot& to = slots_[target];
    const ProductRef ref{target, static_cast<std::uint32_t>(to.items.size())};
    to.items.push_back(moved);
    // The gaps were skipped above, so positions can shrink: items [A, gap, B] added to a list of
    // two become positions 2 and 3, and the index has to learn both.
    reindexProduct(moved.get()->id, ProductRef{index, static_cast<std::uint32_t>(i)}, ref);
  }
  slots_[index].items.clear();
}

// Old slots stay in slots_ but are unreachable through order_ and the key map. The caller must
// then set productIndexBuilt_ to match the state it leaves.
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

// Shares the catalogue's lists, so the map passed in may go away afterwards. New slots are
// numbered after the old ones: with three slots already there, the first new one is 3.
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

// Keeps each label at its position, so indexes built over the base list stay correct for the copy.
void SnapshotDraft::copyTags() {
  if (tagsCopied_) return;
  tags_ = *baseTags_;
  tagRemoved_.assign(tags_.size(), 0);
  tagsCopied_ = true;
}

// Leaves 0 for an index that is not built, a missing member or a blank code; reindexTag reads 0 as
// no entry.
SnapshotDraft::TagKeys SnapshotDraft::tagKeys(const EslTag& item) const {
  TagKeys keys;
  if (tagsById_ && item.id) keys.id = textHash(*item.id);
  if (tagsByProduct_ && item.productId) keys.productId = textHash(*item.productId);
  if (tagsByCode_ && item.eslCode) {
    const std::string code = codeKey(*item.eslCode);
    if (!code.empty()) keys.code = textHash(code);
  }
  return keys;
}

void SnapshotDraft::reindexTag(const TagKeys& before, const TagKeys& after, std::uint32_t position) {
  const auto update = [position](std::optional<PositionIndex>& index, std::uint64_t was, std::uint64_t now) {
    // Equal hashes need no change even if the texts differ, since an entry holds just hash and
    // position and lookups compare the text again.
    if (!index || was == now) return;
    if (was != 0) index->erase(was, position);
    if (now != 0) index->insert(now, position);
  };
  update(tagsById_, before.id, after.id);
  update(tagsByProduct_, before.productId, after.productId);
  update(tagsByCode_, before.code, after.code);
}

// Indexes live labels only. A label changed before this point needs no entry, because the build
// reads its current values.
SnapshotDraft::PositionIndex& SnapshotDraft::tagIndex(TagIndex which) {
  std::optional<PositionIndex>& index =
      which == TagIndex::id ? tagsById_ : which == TagIndex::product ? tagsByProduct_ : tagsByCode_;
  if (index) return *index;
  index.emplace();
  index->reserve(tagPositions());
  for (std::uint32_t i = 0; i < tagPositions(); ++i) {
    const EslTag* item = tag(i);
    if (item == nullptr) continue;
    if (which == TagIndex::id && item->id) index->insert(textHash(*item->id), i);
    if (which == TagIndex::product && item->productId) index->insert(textHash(*item->productId), i);
    if (which == TagIndex::code && item->eslCode) {
      const std::string code = codeKey(*item->eslCode);
      if (!code.empty()) index->insert(textHash(code), i);
    }
  }
  return *index;
}

template <class Matches>
std::vector<std::uint32_t> SnapshotDraft::tagsMatching(TagIndex which, std::uint64_t hash, Matches matches) {
  std::vector<std::uint32_t> positions;
  tagIndex(which).visit(hash, [&](std::uint32_t position) {
    // Different keys can share a hash, so the label itself is compared. It is not null here, as
    // removeTag takes the label's entries out of the built indexes.
    if (matches(*tag(position))) positions.push_back(position);
    return true;
  });
  // The index gives no list order, so the positions are sorted to restore it.
  std::sort(positions.begin(), positions.end());
  return positions;
}

std::vector<std::uint32_t> SnapshotDraft::tagsWithId(std::string_view id) {
  return tagsMatching(TagIndex::id, textHash(id), [id](const EslTag& item) { return item.id == id; });
}

std::vector<std::uint32_t> SnapshotDraft::tagsBoundTo(std::string_view productId) {
  return tagsMatching(TagIndex::product, textHash(productId),
                      [productId](const EslTag& item) { return item.productId == productId; });
}

std::vector<std::uint32_t> SnapshotDraft::tagsWithCode(std::string_view code) {
  const std::string key = codeKey(code);
  // Labels with a blank code are not indexed, so a blank search finds none of them.
  if (key.empty()) return {};
  return tagsMatching(TagIndex::code, textHash(key),
                      [&key](const EslTag& item) { return item.eslCode && codeKey(*item.eslCode) == key; });
}

bool SnapshotDraft::hasTagWithId(std::string_view id) { return !tagsWithId(id).empty(); }

bool SnapshotDraft::hasTagWithCode(std::string_view code) { return !tagsWithCode(code).empty(); }

// The position must belong to a live label: for a removed one the index would gain an entry that
// leads lookups to a null label.
void SnapshotDraft::setTagProduct(std::uint32_t position, std::optional<std::string> productId) {
  // Only the product index can change, so no other key is computed.
  copyTags();
  EslTag& item = tags_[position];
  if (tagsByProduct_) {
    const std::uint64_t was = item.productId ? textHash(*item.productId) : 0;
    const std::uint64_t now = productId ? textHash(*productId) : 0;
    if (was != now) {
      if (was != 0) tagsByProduct_->erase(was, position);
      if (now != 0) tagsByProduct_->insert(now, position);
    }
  }
  item.productId = productId;
  // A stored productId that was not a string is kept in `extra`; without this the label would
  // carry two values under one name.
  item.extra.stable_erase("productId");
}

void SnapshotDraft::unbindTagsOf(std::string_view productId) {
  PositionIndex& index = tagIndex(TagIndex::product);
  const std::uint64_t hash = hashOf(productId);
  // Almost always one label; collected first, as erasing moves the index's entries.
  std::array<std::uint32_t, 4> few{};
  std::vector<std::uint32_t> many;
  std::size_t count = 0;
  index.visit(hash, [&](std::uint32_t position) {
    if (tag(position)->productId != productId) return true;
    if (count < few.size()) {
      few[count] = position;
    } else {
      many.push_back(position);
    }
    ++count;
    return true;
  });
  // Returning here keeps the labels shared when the product has none.
  if (count == 0) return;
  copyTags();
  for (std::size_t i = 0; i < count; ++i) {
    // With six labels, i = 0 to 3 read `few`, and i = 4 and 5 read many[0] and many[1].
    const std::uint32_t position = i < few.size() ? few[i] : many[i - few.size()];
    index.erase(hash, position);
    EslTag& item = tags_[position];
    item.productId.reset();
    item.extra.stable_erase("productId");
  }
}

void SnapshotDraft::appendTag(EslTag added) {
  copyTags();
  const auto position = static_cast<std::uint32_t>(tags_.size());
  tags_.push_back(std::move(added));
  tagRemoved_.push_back(0);
  // Empty keys as the old state make this a pure insertion; removeTag swaps the two sides for a
  // pure erasure.
  reindexTag({}, tagKeys(tags_.back()), position);
}

void SnapshotDraft::removeTag(std::uint32_t position) {
  copyTags();
  // A second removal must stop here, as the label's index entries are already gone.
  if (tagRemoved_[position]) return;
  reindexTag(tagKeys(tags_[position]), {}, position);
  tagRemoved_[position] = 1;
}

void SnapshotDraft::unbindTags(std::span<const std::uint32_t> positions) {
  if (tagsCopied_ || positions.empty()) {
    for (const std::uint32_t position : positions) setTagProduct(position, std::nullopt);
    return;
  }
  // Copying first and unbinding after would walk a large store's labels twice.
  tags_.reserve(baseTags_->size());
  auto next = positions.begin();
  for (std::uint32_t i = 0; i < baseTags_->size(); ++i) {
    EslTag& item = tags_.emplace_back((*baseTags_)[i]);
    // Works only if the positions rise strictly. With {3, 1}, label 1 is passed while waiting for
    // 3 and keeps its product; a repeated position would block all those after it.
    if (next == positions.end() || *next != i) continue;
    ++next;
    if (tagsByProduct_ && item.productId) tagsByProduct_->erase(textHash(*item.productId), i);
    item.productId.reset();
    item.extra.stable_erase("productId");
  }
  tagRemoved_.assign(tags_.size(), 0);
  tagsCopied_ = true;
}

void SnapshotDraft::unbindAllTags() {
  std::vector<std::uint32_t> bound;
  for (std::uint32_t i = 0; i < tagPositions(); ++i) {
    const EslTag* item = tag(i);
    if (item != nullptr && item->productId) bound.push_back(i);
  }
  // Collected by ascending position, as the single pass in unbindTags requires.
  unbindTags(bound);
}

// ---- queue ----

void SnapshotDraft::trackQueueRemovals() {
  if (queueTracked_) return;
  queueTracked_ = true;
  queueRemoved_.assign(queuePositions(), 0);
  queueLive_ = queueRemoved_.size();
}

void SnapshotDraft::copyQueue() {
  if (queueCopied_) return;
  // Has to run before queueCopied_ is set: queuePositions would otherwise count the still empty
  // queue_ and create no marks for the base entries.
  trackQueueRemovals();
  queueCopied_ = true;
  if (baseQueue_ == nullptr) return;
  queue_.reserve(baseQueue_->size());
  // Entries already marked as removed are copied too, so that marks and index positions still line
  // up.
  for (const auto& [productId, cents] : *baseQueue_) queue_.emplace_back(productId, cents);
}

std::size_t SnapshotDraft::queuePositions() const {
  return queueCopied_ ? queue_.size() : (baseQueue_ != nullptr ? baseQueue_->size() : 0);
}

const std::string& SnapshotDraft::queuedId(std::uint32_t position) const {
  return queueCopied_ ? queue_[position].first : baseQueue_->entries()[position].first;
}

// Holds the entries still queued. Once built, it has to be updated by whatever adds or removes an
// entry.
FlatIndex<std::uint32_t>& SnapshotDraft::queueIndex() {
  if (queueIndex_) return *queueIndex_;
  queueIndex_.emplace();
  const std::size_t count = queuePositions();
  queueIndex_->reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (isUnqueued(i)) continue;
    queueIndex_->insert(hashOf(queuedId(i)), i);
  }
  return *queueIndex_;
}

std::optional<std::uint32_t> SnapshotDraft::queuedAt(std::string_view productId) {
  const std::uint32_t* found =
      queueIndex().find(hashOf(productId), [&](std::uint32_t position) { return queuedId(position) == productId; });
  if (found == nullptr) return std::nullopt;
  return *found;
}

void SnapshotDraft::unqueueAt(std::uint32_t position) {
  trackQueueRemovals();
  // An index not built yet is built from the entries left when first needed.
  if (queueIndex_) queueIndex_->erase(hashOf(queuedId(position)), position);
  // The entry must still be queued, or queueLive_ would be decremented twice for it.
  queueRemoved_[position] = 1;
  --queueLive_;
}

void SnapshotDraft::enqueue(std::string_view productId, std::int64_t cents) {
  // The position found in the base stays right after copyQueue. This lookup also builds the index
  // before the new entry is appended; built later, it would include that entry and the insert
  // below would add it twice.
  const auto at = queuedAt(productId);
  copyQueue();
  if (at) {
    queue_[*at].second = cents;
    return;
  }
  // A product dequeued earlier is not found above, so it comes back at the end of the queue rather
  // than at its old place.
  const auto position = static_cast<std::uint32_t>(queue_.size());
  queue_.emplace_back(std::string(productId), cents);
  queueRemoved_.push_back(0);
  ++queueLive_;
  queueIndex().insert(hashOf(productId), position);
}

void SnapshotDraft::dequeue(std::string_view productId) {
  const auto at = queuedAt(productId);
  if (!at) return;
  unqueueAt(*at);
}

void SnapshotDraft::clearQueue() {
  // Both flags are set without copying, so the base queue is no longer read and finish stores a
  // null queue.
  queueCopied_ = true;
  queueTracked_ = true;
  queue_.clear();
  queueRemoved_.clear();
  queueLive_ = 0;
  queueIndex_.emplace();  // empty, and exact
}

std::uint64_t SnapshotDraft::hashOf(std::string_view text) {
  // The zero test covers a first call with empty text, which equals the initial lastHashed_
  // although nothing has been hashed yet.
  if (text != lastHashed_ || lastHash_ == 0) {
    lastHashed_.assign(text);
    lastHash_ = textHash(text);
  }
  return lastHash_;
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

// The replacement must not be null, since plan() and editPlan dereference it. A reference obtained
// from editPlan before this call is no longer valid.
void SnapshotDraft::setPlan(plan::StorePlanPtr replacement) {
  planCopy_.reset();
  plan_ = std::move(replacement);
}

}  // namespace lumaro::store
