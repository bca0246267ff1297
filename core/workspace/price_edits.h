// The price edits the workspace holds in memory for the open store: the list's
// (product id → new price text) and the zone sidebar's ("{zone key}:{product
// id}" → new price text). The edited prices themselves are in the snapshot;
// these say which products the operator means to send.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/flat_index.h"
#include "core/store/ordered_map.h"
#include "core/store/snapshot.h"
#include "core/workspace/ultimi_cambi.h"

namespace lumaro::workspace {

// One zone edit; its key is zoneEditKey(zoneKey, productId).
struct ZoneEdit {
  std::string zoneKey;  // the department of the fixture the edit was made in
  std::string productId;
  std::string price;
  friend bool operator==(const ZoneEdit&, const ZoneEdit&) = default;
};

struct PriceEdits {
  store::InsertionOrderedMap<std::string> list;  // `listPendingPrices`: product id → price text
  store::InsertionOrderedMap<ZoneEdit> zone;     // `pendingEdits`: "{zone key}:{product id}" → edit
  friend bool operator==(const PriceEdits&, const PriceEdits&) = default;
};

// "{zone key}:{product id}".
std::string zoneEditKey(std::string_view zoneKey, std::string_view productId);

// Whether a product's label can be written: the label bound to it (the first
// whose `productId` is it) has a code that is not blank. Indexes the labels
// once, for asking about many products.
class SendableTags {
 public:
  explicit SendableTags(const store::StoreSnapshot& snapshot);
  bool has(std::string_view productId) const;

 private:
  const std::vector<store::EslTag>* tags_;
  store::FlatIndex<std::uint32_t> firstBound_;  // product id → position of its first label
};

// One product of the list-pending set, as the operations that walk the set
// need it: the product (null when it is gone) and its department, and its
// list edit when it has one.
struct PendingItem {
  std::string_view productId;
  const store::Product* product = nullptr;
  const std::string* repartoId = nullptr;
  const std::string* listPrice = nullptr;
};
// The set in its order (see listPendingSet), viewing `snapshot` and `edits`.
std::vector<PendingItem> listPendingItems(const store::StoreSnapshot& snapshot, const PriceEdits& edits,
                                          const UltimiCambiWindow& window);

// The list-pending set: every product for which isPendingPriceChange holds,
// departments in map order, then every list edit's product not yet in it, in
// edit order. `sendable` counts those with a sendable tag.
struct ListPendingSet {
  std::vector<std::string> ids;
  std::size_t sendable = 0;  // `listSendableCount`
  friend bool operator==(const ListPendingSet&, const ListPendingSet&) = default;
};
ListPendingSet listPendingSet(const store::StoreSnapshot& snapshot, const PriceEdits& edits,
                              const UltimiCambiWindow& window);

}  // namespace lumaro::workspace
