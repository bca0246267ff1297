#include "core/store/bulk_delete.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/store/flat_index.h"

namespace lumaro::store {
namespace {

// The run's ids, each once, side by side, each with a mark for "a product
// holds it". Every match is confirmed against them in random order, and in a
// large store the operations themselves lie far beyond the caches. A record
// is the id's length (4 bytes), the mark (1 byte) and the id; records are
// named by their offset (a batch is at most 1 GiB of text, so 32 bits).
class IdRecords {
 public:
  void reserve(std::size_t ids, std::size_t chars) { bytes_.reserve(ids * HEADER + chars); }

  std::uint32_t add(std::string_view id) {
    const auto at = static_cast<std::uint32_t>(bytes_.size());
    const auto length = static_cast<std::uint32_t>(id.size());
    bytes_.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes_.push_back(0);
    bytes_.append(id);
    return at;
  }

  std::string_view id(std::uint32_t at) const {
    std::uint32_t length = 0;
    std::memcpy(&length, bytes_.data() + at, sizeof length);
    return std::string_view(bytes_).substr(at + HEADER, length);
  }

  bool marked(std::uint32_t at) const { return bytes_[at + sizeof(std::uint32_t)] != 0; }
  void mark(std::uint32_t at) { bytes_[at + sizeof(std::uint32_t)] = 1; }

  [[gnu::always_inline]] void fetch(std::uint32_t at) const { fetchIntoCache(bytes_.data() + at); }

 private:
  static constexpr std::size_t HEADER = sizeof(std::uint32_t) + 1;
  std::string bytes_;
};

}  // namespace

bool deleteProductsInOnePass(SnapshotDraft& draft, std::span<const StoreOp> run) {
  // The operations are read once, for their ids and hashes.
  std::vector<std::string_view> runIds;
  std::vector<std::uint64_t> hashes;
  runIds.reserve(run.size());
  hashes.reserve(run.size());
  std::size_t chars = 0;
  for (const StoreOp& op : run) {
    const std::string_view id = std::get<ops::DeleteProduct>(op).productId;
    runIds.push_back(id);
    hashes.push_back(textHash(id));
    chars += id.size();
  }
  IdRecords ids;
  ids.reserve(run.size(), chars);
  FlatIndex<std::uint32_t> byId;
  byId.reserve(run.size());
  const auto recordOf = [&](std::string_view id, std::uint64_t hash) {
    return byId.find(hash, [&](std::uint32_t at) { return ids.id(at) == id; });
  };
  const auto fetchRecord = [&](std::uint32_t at) __attribute__((always_inline)) { ids.fetch(at); };
  lookUpInOrder(byId, hashes, [&](std::size_t i, std::uint64_t hash) {
    if (recordOf(runIds[i], hash) == nullptr) byId.insert(hash, ids.add(runIds[i]));
  });

  const auto withHashes = draft.productsWithHashes();
  const auto& products = withHashes.products;
  const auto& productHashes = withHashes.hashes;
  std::vector<SnapshotDraft::ProductRef> doomed;
  bool ambiguous = false;
  lookUpInOrder(
      byId, productHashes,
      [&](std::size_t i, std::uint64_t hash) {
        const std::uint32_t* at = ambiguous ? nullptr : recordOf(products[i].second->id, hash);
        if (at == nullptr) return;
        if (ids.marked(*at)) {
          ambiguous = true;
          return;
        }
        ids.mark(*at);
        doomed.push_back(products[i].first);
      },
      fetchRecord);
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
  std::vector<std::uint32_t> freed;
  lookUpInOrder(
      byId, hashes,
      [&](std::size_t i, std::uint64_t hash) {
        const std::uint32_t* at = recordOf(*draft.tag(bound[i])->productId, hash);
        if (at != nullptr && ids.marked(*at)) freed.push_back(bound[i]);
      },
      fetchRecord);
  draft.unbindTags(freed);
  draft.retainQueued([&](std::string_view id) { return recordOf(id, textHash(id)) == nullptr; });
  return true;
}

}  // namespace lumaro::store
