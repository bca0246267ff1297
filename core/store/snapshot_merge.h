// The three-way merge that keeps a user's unsaved edits when the service's
// copy of the store moved on: base (the last copy known to equal the
// service's, or none), local (the user's copy) and fresh (the service's copy).
#pragma once

#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/flat_index.h"
#include "core/store/snapshot.h"

namespace lumaro::store {

// Equal when both would be written as the same JSON text: members in the
// same order, numbers equal as JavaScript numbers.
bool sameJson(const boost::json::value& a, const boost::json::value& b);
bool sameJson(const Product& a, const Product& b);
bool sameJson(const EslTag& a, const EslTag& b);

// Items (shared products, labels) by id, in list order. Items without an id are left out; a later
// duplicate replaces an earlier one in the earlier one's place.
template <class Item>
struct IdEntry {
  std::string_view id;
  const Item* item;
  std::uint64_t hash;  // textHash(id)
};

template <class Item>
class IdIndex {
 public:
  explicit IdIndex(std::span<const Item> items);
  // The position in entries(), if the id is there.
  std::optional<std::size_t> positionOf(std::string_view id, std::uint64_t hash) const;
  std::optional<std::size_t> positionOf(std::string_view id) const { return positionOf(id, textHash(id)); }
  const Item* find(std::string_view id) const {
    const auto at = positionOf(id);
    return at ? entries_[*at].item : nullptr;
  }
  bool contains(std::string_view id) const { return positionOf(id).has_value(); }
  const std::vector<IdEntry<Item>>& entries() const { return entries_; }

 private:
  std::vector<IdEntry<Item>> entries_;
  FlatIndex<std::uint32_t> positions_;
};

IdIndex<ProductPtr> indexById(std::span<const ProductPtr> items);
IdIndex<EslTag> indexById(std::span<const EslTag> items);

template <class Item>
struct KeyedMerge {
  std::vector<Item> items;
  std::vector<std::string> reappliedIds;  // added, changed or deleted by local
};

// Starts from fresh; local's additions and changes against base win; an item
// local deleted goes when fresh still has it as base had it, and stays when
// fresh changed it. Order: fresh's order, then local's new items in local order.
KeyedMerge<ProductPtr> mergeKeyed(std::span<const ProductPtr> base, std::span<const ProductPtr> local,
                                  std::span<const ProductPtr> fresh);
KeyedMerge<EslTag> mergeKeyed(std::span<const EslTag> base, std::span<const EslTag> local,
                              std::span<const EslTag> fresh);

struct ProductsMerge {
  std::shared_ptr<const ProductsByReparto> productsByReparto;
  std::vector<std::string> reappliedProductIds;
};

// Each department (fresh's, then local's, then base's keys) merged with
// mergeKeyed; a department stays when its list is not empty or fresh has it.
// Lists the merge leaves exactly as fresh had them are shared with fresh.
ProductsMerge mergeProductsByReparto(const ProductsByReparto* base, const ProductsByReparto& local,
                                     const ProductsByReparto& fresh);

// Fresh's queue, with local's entry (or its absence) wherever local differs
// from base. Empty is none. Shared with fresh when local changed nothing.
std::shared_ptr<const EnqueuedPrices> mergeEnqueuedPrices(const EnqueuedPrices* base,
                                                          const EnqueuedPrices* local,
                                                          const std::shared_ptr<const EnqueuedPrices>& fresh);

struct MergeReport {
  std::vector<std::string> localWins;   // whole fields taken from local
  std::vector<std::string> remoteWins;  // whole fields kept from fresh
  std::vector<std::string> reappliedProductIds;
  std::vector<std::string> reappliedTagIds;
  friend bool operator==(const MergeReport&, const MergeReport&) = default;
};

struct MergeOutcome {
  StoreSnapshot snapshot;
  MergeReport report;
};

// The whole fields plan, repartos, storeName, storePlan and storeAvatarUrl
// are local's when there is no base or local changed them, else fresh's;
// products, labels and the queue are merged item by item; everything else is
// fresh's; `updatedAt` is now. Without a base every local item and field
// counts as a local change and nothing can be seen as deleted.
MergeOutcome mergeSnapshotAfterConflict(const StoreSnapshot* base, const StoreSnapshot& local,
                                        const StoreSnapshot& fresh, std::int64_t nowMs);

boost::json::value mergeReportToJson(const MergeReport& report);

}  // namespace lumaro::store
