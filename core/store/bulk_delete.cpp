#include "core/store/bulk_delete.h"

#include <string_view>
#include <vector>

#include "core/store/flat_index.h"

namespace lumaro::store {

bool deleteProductsInOnePass(SnapshotDraft& draft, std::span<const StoreOp> run) {
  // The run's ids, each once, and whether a product holds it.
  std::vector<std::string_view> ids;
  ids.reserve(run.size());
  FlatIndex<std::uint32_t> byId;
  byId.reserve(run.size());
  const auto positionOf = [&](std::string_view id, std::uint64_t hash) {
    return byId.find(hash, [&](std::uint32_t position) { return ids[position] == id; });
  };
  for (const StoreOp& op : run) {
    const std::string_view id = std::get<ops::DeleteProduct>(op).productId;
    const std::uint64_t hash = textHash(id);
    if (positionOf(id, hash) != nullptr) continue;
    byId.insert(hash, static_cast<std::uint32_t>(ids.size()));
    ids.push_back(id);
  }

  std::vector<char> found(ids.size(), 0);
  std::vector<SnapshotDraft::ProductRef> doomed;
  bool ambiguous = false;
  draft.forEachProduct([&](SnapshotDraft::ProductRef ref, const Product& product) {
    if (ambiguous) return;
    const std::uint32_t* at = positionOf(product.id, textHash(product.id));
    if (at == nullptr) return;
    if (found[*at] != 0) {
      ambiguous = true;
      return;
    }
    found[*at] = 1;
    doomed.push_back(ref);
  });
  if (ambiguous) return false;

  for (const auto ref : doomed) draft.removeProduct(ref);
  // A removed product's labels are freed.
  for (std::uint32_t position = 0; position < draft.tagPositions(); ++position) {
    const EslTag* tag = draft.tag(position);
    if (tag == nullptr || !tag->productId) continue;
    const std::uint32_t* at = positionOf(*tag->productId, textHash(*tag->productId));
    if (at != nullptr && found[*at] != 0) draft.setTagProduct(position, std::nullopt);
  }
  draft.retainQueued([&](std::string_view id) { return positionOf(id, textHash(id)) == nullptr; });
  return true;
}

}  // namespace lumaro::store
