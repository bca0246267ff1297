// A snapshot being changed by one batch of edits (store operations, imports).
// Every part is shared with the snapshot the draft started from until it is
// first written; then it is copied once, however many edits follow. Lookups by
// product id, label id, bound product and device code go through per-batch
// indexes, so a batch touching every product stays linear in the store's size.
// Internal to core/store.
#pragma once

#include <boost/json/array.hpp>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/plan/store_plan.h"
#include "core/store/flat_index.h"
#include "core/store/snapshot.h"

namespace lumaro::store {

class SnapshotDraft {
 public:
  // `base` must outlive the draft; it is never modified.
  explicit SnapshotDraft(const StoreSnapshot& base);
  SnapshotDraft(const SnapshotDraft&) = delete;
  SnapshotDraft& operator=(const SnapshotDraft&) = delete;

  // The changed snapshot: untouched parts shared with the base, `updatedAt` now.
  StoreSnapshot finish(std::int64_t nowMs) &&;

  // ---- products ----

  struct ProductRef {
    std::uint32_t slot = 0;
    std::uint32_t position = 0;
    friend bool operator==(ProductRef, ProductRef) = default;
  };

  // With a hint, the first product with the id in that department; then the
  // first in any department, in map order.
  std::optional<ProductRef> findProduct(std::string_view id, std::optional<std::string_view> hint = std::nullopt);
  const Product& product(ProductRef ref) const;
  const std::string& repartoOf(ProductRef ref) const;
  // The product to change in place; its id must not change.
  Product& editProduct(ProductRef ref);
  void removeProduct(ProductRef ref);
  // Appended to the department's list, which is created last in map order when missing.
  ProductRef appendProduct(std::string_view repartoId, Product product);
  // The same, keeping the product shared (it must not be null).
  ProductRef appendProduct(std::string_view repartoId, ProductPtr product);
  ProductRef moveProduct(ProductRef ref, std::string_view toRepartoId);
  bool hasProductList(std::string_view repartoId) const;
  void ensureProductList(std::string_view repartoId);
  // The department's list leaves the map; its products go after those of `into`.
  void dissolveProductList(std::string_view repartoId, std::string_view into);
  void clearProducts();
  void replaceProducts(const ProductsByReparto& catalogue);
  // Every product id of every department.
  std::unordered_set<std::string, TextHash, std::equal_to<>> allProductIds() const;
  // Calls visit(ref, product) for every product, departments in map order.
  template <class Visit>
  void forEachProduct(Visit visit) const;
  // Every product and its id's hash, in the same order: for loops that look
  // up many products' ids at once (lookUpInOrder).
  struct ProductsWithHashes {
    std::vector<std::pair<ProductRef, const Product*>> products;
    std::vector<std::uint64_t> hashes;
  };
  ProductsWithHashes productsWithHashes() const;

  // ---- labels (by position; a removed label's position stays empty) ----

  std::size_t tagPositions() const { return tagsCopied_ ? tags_.size() : baseTags_->size(); }
  // Null for a removed label.
  const EslTag* tag(std::uint32_t position) const;
  // Positions in list order; a copy, so the labels may change while it is walked.
  std::vector<std::uint32_t> tagsWithId(std::string_view id);
  std::vector<std::uint32_t> tagsBoundTo(std::string_view productId);
  // The labels whose trimmed code equals `code` trimmed, ignoring case.
  std::vector<std::uint32_t> tagsWithCode(std::string_view code);
  bool hasTagWithId(std::string_view id);
  bool hasTagWithCode(std::string_view code);
  // Changes one label; the indexes follow.
  template <class Edit>
  void editTag(std::uint32_t position, Edit edit);
  void setTagProduct(std::uint32_t position, std::optional<std::string> productId);
  // Every label bound to the product is freed.
  void unbindTagsOf(std::string_view productId);
  void appendTag(EslTag tag);
  void removeTag(std::uint32_t position);
  // These labels (positions in ascending order) lose their product. Labels
  // still shared are copied with those products left out, in one pass.
  void unbindTags(std::span<const std::uint32_t> positions);
  // Every label bound to a product loses it.
  void unbindAllTags();

  // ---- queue ----

  void enqueue(std::string_view productId, std::int64_t cents);
  void dequeue(std::string_view productId);
  void clearQueue();
  // Every queued product for which keep(productId) is false leaves the queue.
  template <class Keep>
  void retainQueued(Keep keep);

  // ---- departments, plan, store details ----

  const std::vector<Reparto>& repartos() const { return repartosCopy_ ? *repartosCopy_ : *baseRepartos_; }
  std::vector<Reparto>& editRepartos();
  const plan::StorePlan& plan() const { return planCopy_ ? *planCopy_ : *plan_; }
  plan::StorePlan& editPlan();
  void setPlan(plan::StorePlanPtr plan);
  const boost::json::array& designs() const { return *designs_; }

  std::string storeName;
  std::string storePlan;
  std::optional<std::string> storeAvatarUrl;
  std::optional<std::int64_t> templateId;

 private:
  // A product of a department, as long as the draft has not changed it: the
  // shared copy it started from, or the draft's own (then `shared` is null).
  // Both null once removed.
  struct Item {
    const ProductPtr* shared;
    std::shared_ptr<Product>* owned;
    const Product* get() const { return owned != nullptr ? owned->get() : shared != nullptr ? shared->get() : nullptr; }
  };
  struct Slot {
    std::string key;
    ProductListPtr original;  // the shared list, until copied
    std::vector<Item> items;  // valid once copied
    bool copied = false;
  };

  const Product* productAt(const Slot& slot, std::uint32_t position) const;
  ProductRef appendItem(std::string_view repartoId, Item item);
  bool isDuplicateId(std::string_view id) const { return !duplicateIds_.empty() && duplicateIds_.contains(id); }
  void reindexProduct(const std::string& id, ProductRef from, ProductRef to);
  std::uint32_t slotFor(std::string_view repartoId);  // created when missing
  void copySlot(Slot& slot);
  void detachSlot(std::uint32_t slot);
  std::optional<ProductRef> scanForProduct(std::string_view id, std::optional<std::string_view> hint) const;
  std::optional<ProductRef> scanSlot(std::uint32_t slot, std::string_view id) const;
  void buildProductIndex();
  void indexAppended(const Product& product, ProductRef ref);
  void indexAppended(const Product& product, ProductRef ref, std::uint64_t hash);
  void resetProducts();

  // The hashes of the keys a label is indexed under, for the indexes that
  // are built (0: none).
  struct TagKeys {
    std::uint64_t id = 0;
    std::uint64_t productId = 0;
    std::uint64_t code = 0;
  };
  enum class TagIndex { id, product, code };
  using PositionIndex = FlatIndex<std::uint32_t>;
  void copyTags();
  PositionIndex& tagIndex(TagIndex which);  // built on first use
  TagKeys tagKeys(const EslTag& tag) const;
  void reindexTag(const TagKeys& before, const TagKeys& after, std::uint32_t position);
  // Positions of the live labels with that key hash for which `matches` holds, in list order.
  template <class Matches>
  std::vector<std::uint32_t> tagsMatching(TagIndex which, std::uint64_t hash, Matches matches);

  // Entries leave by a mark, at their positions in the base queue or the
  // copy (copying keeps positions), so a batch that only removes entries
  // copies none; entries are copied once one is added or changed.
  void trackQueueRemovals();
  void copyQueue();
  std::size_t queuePositions() const;
  bool isUnqueued(std::size_t position) const { return queueTracked_ && queueRemoved_[position] != 0; }
  FlatIndex<std::uint32_t>& queueIndex();
  std::optional<std::uint32_t> queuedAt(std::string_view productId);
  const std::string& queuedId(std::uint32_t position) const;
  void unqueueAt(std::uint32_t position);

  const StoreSnapshot& base_;

  // Products: departments are slots; `order_` lists the live slots in map order.
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> order_;
  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> slotByKey_;
  // Products made or changed by the draft, and whole products handed to it;
  // deques, so items may point into them as they grow.
  std::deque<std::shared_ptr<Product>> owned_;
  std::deque<ProductPtr> handed_;
  bool productsTouched_ = false;
  // id → first product in map order; ids held by more than one product are
  // looked up by scanning instead. Built on demand.
  // Entries are bare positions (16 bytes a slot with the hash): a batch's
  // index is fresh memory, and its size costs more than the reads that
  // confirm a match through the product.
  FlatIndex<ProductRef> productIndex_;
  std::unordered_set<std::string, TextHash, std::equal_to<>> duplicateIds_;
  bool productIndexBuilt_ = false;
  int scansBeforeIndex_ = 0;

  const std::vector<EslTag>* baseTags_;
  std::vector<EslTag> tags_;
  std::vector<char> tagRemoved_;
  bool tagsCopied_ = false;
  std::optional<PositionIndex> tagsById_;
  std::optional<PositionIndex> tagsByProduct_;
  std::optional<PositionIndex> tagsByCode_;

  const EnqueuedPrices* baseQueue_;
  std::vector<std::pair<std::string, QueuedCents>> queue_;
  std::vector<char> queueRemoved_;
  std::size_t queueLive_ = 0;
  // Product id → position, over the base queue until it is copied (same positions).
  std::optional<FlatIndex<std::uint32_t>> queueIndex_;
  bool queueCopied_ = false;
  bool queueTracked_ = false;  // queueRemoved_ and queueLive_ are valid

  // textHash with a one-entry memory: the operations of a batch hash the same
  // id for several lookups in a row.
  std::uint64_t hashOf(std::string_view text);
  std::string lastHashed_;
  std::uint64_t lastHash_ = 0;

  std::shared_ptr<const std::vector<Reparto>> baseRepartos_;
  std::optional<std::vector<Reparto>> repartosCopy_;
  plan::StorePlanPtr plan_;
  std::optional<plan::StorePlan> planCopy_;
  std::shared_ptr<const boost::json::array> designs_;
};

template <class Visit>
void SnapshotDraft::forEachProduct(Visit visit) const {
  for (const std::uint32_t index : order_) {
    const Slot& slot = slots_[index];
    const std::size_t count = slot.copied ? slot.items.size() : (slot.original ? slot.original->size() : 0);
    for (std::size_t position = 0; position < count; ++position) {
      const Product* item = productAt(slot, static_cast<std::uint32_t>(position));
      if (item != nullptr) visit(ProductRef{index, static_cast<std::uint32_t>(position)}, *item);
    }
  }
}

template <class Edit>
void SnapshotDraft::editTag(std::uint32_t position, Edit edit) {
  copyTags();
  EslTag& target = tags_[position];
  const TagKeys before = tagKeys(target);
  edit(target);
  reindexTag(before, tagKeys(target), position);
}

template <class Keep>
void SnapshotDraft::retainQueued(Keep keep) {
  const std::size_t count = queuePositions();
  for (std::size_t i = 0; i < count; ++i) {
    const auto position = static_cast<std::uint32_t>(i);
    if (isUnqueued(i) || keep(std::string_view(queuedId(position)))) continue;
    unqueueAt(position);
  }
}

}  // namespace lumaro::store
