/*
 * Turns a JSON array of store operations into typed ones and applies such a list to a snapshot.
 * Reading goes through the whole array even after a failure, so one reply can report several bad
 * items, and a single bad item leaves nothing to apply. Applying walks the list in order:
 * neighbouring plain operations go to the core together, while imports run alone because their
 * counts go into the reply. A refused batch and an empty array both give an empty list, so
 * errorCount is what tells them apart.
 */
#include "server/store_ops_batch.h"

#include <algorithm>
#include <boost/json/object.hpp>
#include <span>

#include "core/store/apply_ops.h"
#include "core/store/import_effects.h"
#include "server/http_json.h"

namespace lumaro::server {
namespace json = boost::json;

namespace {

// Keeps the order of first appearance. Empty strings are dropped, so an operation that names no
// product adds nothing.
void addOnce(std::vector<std::string>& list, const std::string& item) {
  if (!item.empty() && std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// The product an operation is about, when it names one.
std::string productOf(const store::StoreOp& op) {
  return std::visit(
      [](const auto& o) -> std::string {
        using T = std::decay_t<decltype(o)>;
        // AddProduct carries a whole product instead of an id, and its pointer is followed
        // unchecked, so it must not be null. Other types are recognised by having a productId
        // member; the rest give an empty string.
        if constexpr (std::is_same_v<T, store::ops::AddProduct>) {
          return o.product->id;
        } else if constexpr (requires { o.productId; }) {
          return o.productId;
        } else {
          return {};
        }
      },
      op);
}

}  // namespace

OpsBatchRead readOpsBatch(const json::value* ops) {
  OpsBatchRead read;
  if (!ops || !ops->is_array()) {
    read.errors.push_back(json::object{{"index", -1}, {"reason", "ops deve essere un elenco di operazioni"}});
    read.errorCount = 1;
    return read;
  }
  const auto& items = ops->get_array();
  read.ops.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto one = store::readStoreOp(items[i]);
    // Each item has to yield exactly one operation, which keeps positions in the result equal to
    // positions in the request.
    if (!one.ok() || one.ops.size() != 1) {
      read.ops.clear();  // a refused batch is not applied: only its errors matter now
      // The count goes up before the limit is tested, so errorCount stays complete while the
      // details stop at MAX_REPORTED_ERRORS.
      if (++read.errorCount > MAX_REPORTED_ERRORS) continue;
      json::object error{{"index", i}};
      if (items[i].is_object()) {
        if (const auto* kind = items[i].get_object().if_contains("op"); kind && kind->is_string()) {
          error["op"] = kind->get_string();
        }
      }
      error["reason"] = one.reason;
      read.errors.push_back(std::move(error));
      continue;
    }
    // After a failure, later items are still read for their errors but no longer kept.
    if (read.errorCount == 0) read.ops.push_back(std::move(one.ops.front()));
  }
  return read;
}

OpsBatchOutcome applyOpsBatch(const store::StoreSnapshot& snapshot, const std::vector<store::StoreOp>& ops,
                              std::int64_t nowMs) {
  OpsBatchOutcome outcome{snapshot, {}, {}, {}};
  outcome.applied.reserve(ops.size());
  // Runs of plain operations go through the core in one call, so each
  // department list is copied at most once per run.
  std::size_t runStart = 0;
  // Applies the pending operations from runStart up to, but not including, end. An empty run does
  // nothing, as when two imports are adjacent or the batch ends with one.
  const auto flush = [&](std::size_t end) {
    if (end > runStart) {
      outcome.snapshot = store::applySnapshotOpsLocal(
          outcome.snapshot, std::span<const store::StoreOp>(ops.data() + runStart, end - runStart), nowMs);
    }
  };
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const auto& op = ops[i];
    const auto kind = std::string(store::storeOpKind(op));
    addOnce(outcome.kinds, kind);
    addOnce(outcome.productIds, productOf(op));
    json::object entry{{"op", kind}};
    if (const auto* import = std::get_if<store::ops::ImportProductsCatalog>(&op)) {
      // An import must see the effects of everything before it. With plain operations at 0 and 1,
      // an import at 2 and a plain one at 3, this applies 0 and 1, the import runs, and the flush
      // after the loop applies 3.
      flush(i);
      runStart = i + 1;
      auto result = store::applyImportProductsToSnapshot(outcome.snapshot, import->rows, nowMs);
      outcome.snapshot = std::move(result.snapshot);
      entry["result"] = {{"added", result.result.added},
                         {"updated", result.result.updated},
                         {"skipped", result.result.skipped}};
    } else if (const auto* tags = std::get_if<store::ops::ImportEslTags>(&op)) {
      flush(i);
      runStart = i + 1;
      std::optional<std::string_view> filter;
      if (tags->deviceTypeFilter) filter = *tags->deviceTypeFilter;
      auto result = store::applyImportEslTagsToSnapshot(outcome.snapshot, tags->rows, filter, nowMs);
      outcome.snapshot = std::move(result.snapshot);
      entry["result"] = {{"added", result.result.added}, {"skipped", result.result.skipped}};
    }
    outcome.applied.push_back(std::move(entry));
  }
  flush(ops.size());
  return outcome;
}

}  // namespace lumaro::server
