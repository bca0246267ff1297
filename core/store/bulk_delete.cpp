#include "core/store/bulk_delete.h"

#include <string_view>
#include <utility>
#include <vector>

#include "core/store/flat_index.h"

namespace lumaro::store {

bool deleteProductsInOnePass(SnapshotDraft& draft, std::span<const StoreOp> run) {
  // The run's ids, each once, and whether a product holds it. The ids are
  // copied side by side: every match below is confirmed against them in
  // random order, and in a large store the operations themselves lie far
  // beyond the caches. (A batch is at most 1 GiB of text, so 32-bit ends.)
  std::string idChars;
  std::vector<std::uint32_t> idEnds;
  idEnds.reserve(run.size());
  const auto idAt = [&](std::uint32_t position) {
    const std::uint32_t begin = position == 0 ? 0 : idEnds[position - 1];
    return std::string_view(idChars).substr(begin, idEnds[position] - begin);
  };
  FlatIndex<std::uint32_t> byId;
  byId.reserve(run.size());
  const auto positionOf = [&](std::string_view id, std::uint64_t hash) {
    return byId.find(hash, [&](std::uint32_t position) { return idAt(position) == id; });
  };
  std::vector<std::uint64_t> hashes;
  hashes.reserve(run.size());
  for (const StoreOp& op : run) hashes.push_back(textHash(std::get<ops::DeleteProduct>(op).productId));
  lookUpInOrder(byId, hashes, [&](std::size_t i, std::uint64_t hash) {
    const std::string_view id = std::get<ops::DeleteProduct>(run[i]).productId;
    if (positionOf(id, hash) != nullptr) return;
    byId.insert(hash, static_cast<std::uint32_t>(idEnds.size()));
    idChars.append(id);
    idEnds.push_back(static_cast<std::uint32_t>(idChars.size()));
  });

  std::vector<std::pair<SnapshotDraft::ProductRef, const Product*>> products;
  hashes.clear();
  draft.forEachProduct([&](SnapshotDraft::ProductRef ref, const Product& product) {
    products.emplace_back(ref, &product);
    hashes.push_back(textHash(product.id));
  });
  std::vector<char> found(idEnds.size(), 0);
  std::vector<SnapshotDraft::ProductRef> doomed;
  bool ambiguous = false;
  lookUpInOrder(byId, hashes, [&](std::size_t i, std::uint64_t hash) {
    const std::uint32_t* at = ambiguous ? nullptr : positionOf(products[i].second->id, hash);
    if (at == nullptr) return;
    if (found[*at] != 0) {
      ambiguous = true;
      return;
    }
    found[*at] = 1;
    doomed.push_back(products[i].first);
  });
  if (ambiguous) return false;

  for (const auto ref : doomed) draft.removeProduct(ref);
  // A removed product's labels are freed.
  std::vector<std::uint32_t> bound;
  hashes.clear();
  for (std::uint32_t position = 0; position < draft.tagPositions(); ++position) {
    const EslTag* tag = draft.tag(position);
    if (tag == nullptr || !tag->productId) continue;
    bound.push_back(position);
    hashes.push_back(textHash(*tag->productId));
  }
  lookUpInOrder(byId, hashes, [&](std::size_t i, std::uint64_t hash) {
    const std::uint32_t* at = positionOf(*draft.tag(bound[i])->productId, hash);
    if (at != nullptr && found[*at] != 0) draft.setTagProduct(bound[i], std::nullopt);
  });
  draft.retainQueued([&](std::string_view id) { return positionOf(id, textHash(id)) == nullptr; });
  return true;
}

}  // namespace lumaro::store
