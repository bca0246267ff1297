/*
 * Turns the operator's price changes, withdrawals and sends into updated edits, a new snapshot
 * where one is needed, and texts for feedback and log. Most operations take PriceEdits by value,
 * open one LocalEdit on the snapshot, change the two side by side and close through finished().
 * The list send has two stages: planListSend prepares operations and texts without changing
 * anything, then a finishListSend function settles the edits according to how the send ended.
 * Queue checks read the snapshot as it was given, and a product queued there takes no new price
 * edit.
 */
#include "core/workspace/price_queue.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "core/protocol/iso8601.h"
#include "core/store/flat_index.h"
#include "core/store/price.h"
#include "core/store/snapshot_draft.h"

namespace lumaro::workspace {
namespace {

using store::LogLevel;
using store::LogLine;
using store::Product;
using store::SnapshotDraft;
using store::StoreSnapshot;
using ProductRef = SnapshotDraft::ProductRef;

std::string_view trimmed(std::string_view text) { return store::trimWhitespace(text); }

// The label's price: `priceOriginal`, else `price`.
std::string_view labelPrice(const Product& product) {
  // The result views the product's own text, so callers that go on to edit the product copy it
  // first.
  return product.priceOriginal ? *product.priceOriginal : *product.price;
}

// "{name}", else the EAN when the name is empty.
std::string_view nameOrEan(const Product& product) {
  return product.name->empty() ? std::string_view(*product.ean) : std::string_view(*product.name);
}

// `one` is the whole singular text, while `many` follows the number: 3 with " prodotti in coda…"
// gives "3 prodotti in coda…". Zero takes the plural.
std::string counted(std::size_t n, std::string_view one, std::string_view many) {
  return n == 1 ? std::string(one) : std::to_string(n) + std::string(many);
}

// The one local edit of an operation: its price edits and queue changes go
// into one draft of the snapshot, which becomes one new snapshot at the end,
// only when something was written.
class LocalEdit {
 public:
  // `base_` is a reference, so the snapshot must outlive the edit.
  LocalEdit(const StoreSnapshot& snapshot, std::int64_t nowMs) : base_(snapshot), draft_(snapshot), nowMs_(nowMs) {}

  // By id; with a hint, that department first.
  std::optional<ProductRef> find(std::string_view productId,
                                 std::optional<std::string_view> repartoHint = std::nullopt) {
    return draft_.findProduct(productId, repartoHint);
  }
  const Product& product(ProductRef ref) const { return draft_.product(ref); }

  // Queued when the operation started.
  bool isQueued(std::string_view productId) const {
    return base_.enqueuedPrices && base_.enqueuedPrices->contains(productId);
  }

  // updateProductPrice: the new price, `priceOriginal` kept as the label's
  // price, `priceChangedAt` marking the change or taken away with it. The
  // effect of updateProductPricePatch written in place: a selection may hold
  // every product of the store, and a patch object and a formatted time per
  // product cost more than the edit itself (the tests hold the two equal).
  void setPrice(ProductRef ref, std::string_view newPrice) {
    Product& product = draft_.editProduct(ref);
    const store::OptionalText oldPrice = product.price;
    // The first edit fixes the label's price. From price 2.00 with no original, setting 2.50
    // stores 2.00 as the original and marks the change. Setting 2.00 again finds the old price
    // 2.50 away from the baseline and removes the mark.
    if (!product.priceOriginal && oldPrice) product.priceOriginal = oldPrice;
    const std::string_view baseline = product.priceOriginal ? *product.priceOriginal : *oldPrice;
    if (!store::pricesAreEqual(newPrice, baseline)) {
      product.priceChangedAt = nowText();
    } else if (!store::pricesAreEqual(*oldPrice, baseline)) {
      product.priceChangedAt.reset();  // the change was taken back
    }
    product.price = newPrice;
    if (!product.priceOriginal) product.priceOriginal = product.price;
    // Set for every write, even one that puts back the same price, so finish() may return a
    // snapshot equal in content to the old one.
    touched_ = true;
  }
  void setPrice(std::string_view productId, std::optional<std::string_view> repartoHint, std::string_view newPrice) {
    // An id that no department holds is ignored and leaves the draft untouched.
    if (const auto ref = find(productId, repartoHint)) setPrice(*ref, newPrice);
  }
  // The label's price back.
  void restoreLabelPrice(ProductRef ref) { setPrice(ref, std::string(labelPrice(product(ref)))); }

  void enqueue(std::string_view productId, std::int64_t cents) {
    draft_.enqueue(productId, cents);
    touched_ = true;
  }
  // Counts as a write whether or not the product was queued, so callers ask isQueued first to
  // avoid a needless snapshot.
  void dequeue(std::string_view productId) {
    draft_.dequeue(productId);
    touched_ = true;
  }

  // Now as the snapshot writes times, made once and shared by every product it marks.
  const store::OptionalText& nowText() {
    if (!nowText_) nowText_ = protocol::formatIso8601(nowMs_);
    return nowText_;
  }

  // Uses up the draft, which is why it can be called on an expiring object alone. No value means
  // that the caller's snapshot still stands.
  std::optional<StoreSnapshot> finish() && {
    if (!touched_) return std::nullopt;
    return std::move(draft_).finish(nowMs_);
  }

 private:
  const StoreSnapshot& base_;
  SnapshotDraft draft_;
  std::int64_t nowMs_;
  store::OptionalText nowText_;
  bool touched_ = false;
};

// ---- the edits held in memory ----

template <class Value, class Keep>
void retainEntries(store::InsertionOrderedMap<Value>& map, Keep keep) {
  // A first pass looks for an entry to drop, so a map that loses nothing is not rebuilt. `keep`
  // may therefore run twice on an entry and must give the same answer both times.
  bool any = false;
  for (const auto& entry : map) {
    if (!keep(entry)) {
      any = true;
      break;
    }
  }
  if (!any) return;
  auto entries = map.releaseEntries();
  map.reserve(entries.size());
  for (auto& [key, value] : entries) {
    // Entries go back in their old order, which later walks and sends follow. `keep` sees the
    // value before it is moved, in a pair shaped like the map's own entries.
    if (keep(std::pair<const std::string&, const Value&>(key, value))) map.insertOrAssign(key, std::move(value));
  }
}

// Covers every zone, since a product can have one edit under each zone key.
void dropZoneEditsOf(PriceEdits& edits, std::string_view productId) {
  retainEntries(edits.zone, [&](const auto& entry) { return entry.second.productId != productId; });
}

// One pass over the zone edits with a set lookup each, instead of one pass per product as repeated
// calls to dropZoneEditsOf would need.
template <class Ids>
void dropZoneEditsOfAll(PriceEdits& edits, const Ids& productIds) {
  retainEntries(edits.zone, [&](const auto& entry) { return !productIds.contains(entry.second.productId); });
}

// Dropped when the trimmed new price is the given original (as text), else set.
void recordListEdit(PriceEdits& edits, std::string_view productId, std::string_view newPrice,
                    std::string_view originalPrice) {
  // The comparison is on text, not on amounts: " 2.00 " against "2.00" drops the edit, while "2"
  // against "2.00" keeps one. The stored text is the untrimmed one.
  if (trimmed(newPrice) == originalPrice) {
    edits.list.erase(productId);
  } else {
    edits.list.insertOrAssign(productId, std::string(newPrice));
  }
}

void recordZoneEdit(PriceEdits& edits, std::string_view zoneKey, std::string_view productId,
                    std::string_view newPrice, std::string_view originalPrice) {
  // The key joins zone and product, so putting the price back in one zone leaves the same
  // product's edit in another zone alone.
  const std::string key = zoneEditKey(zoneKey, productId);
  if (trimmed(newPrice) == originalPrice) {
    edits.zone.erase(key);
  } else {
    edits.zone.insertOrAssign(key, ZoneEdit{std::string(zoneKey), std::string(productId), std::string(newPrice)});
  }
}

// ---- the operations on a shared local edit ----

// A list edit of a product found and not queued.
void listPriceChangeOf(LocalEdit& local, PriceEdits& edits, ProductRef ref, std::string_view productId,
                       std::string_view newPrice, std::string_view originalPrice) {
  recordListEdit(edits, productId, newPrice, originalPrice);
  local.setPrice(ref, newPrice);
}

// A queued or unknown product gets neither an edit nor a price, so the two cannot drift apart
// here.
void listPriceChange(LocalEdit& local, PriceEdits& edits, std::string_view productId, std::string_view newPrice,
                     std::string_view originalPrice) {
  if (local.isQueued(productId)) return;
  if (const auto ref = local.find(productId)) listPriceChangeOf(local, edits, *ref, productId, newPrice, originalPrice);
}

// Unlike listPriceChange, this records the edit before any lookup, so an edit may exist for a
// product that the store does not have.
void zonePriceChange(LocalEdit& local, PriceEdits& edits, std::string_view zoneKey, std::string_view productId,
                     std::string_view newPrice, std::string_view originalPrice) {
  if (local.isQueued(productId)) return;
  recordZoneEdit(edits, zoneKey, productId, newPrice, originalPrice);
  // The zone key is the department to look in first. With no zone open the edit is recorded under
  // an empty key and the store's price stays.
  if (!zoneKey.empty()) local.setPrice(productId, zoneKey, newPrice);
}

void revertList(LocalEdit& local, PriceEdits& edits, std::string_view productId) {
  // The edits go even when the product is no longer in the store; the price is put back only if it
  // is found.
  if (const auto ref = local.find(productId)) local.restoreLabelPrice(*ref);
  edits.list.erase(productId);
  dropZoneEditsOf(edits, productId);
}

// Out of the queue with the label's price back; false when it was not queued.
bool takeOutOfQueue(LocalEdit& local, std::string_view productId) {
  if (!local.isQueued(productId)) return false;
  if (const auto ref = local.find(productId)) {
    const std::string restored(labelPrice(local.product(*ref)));
    // An empty label price would wipe the current one, so in that case the price stays and the
    // product just leaves the queue.
    if (!restored.empty()) local.setPrice(*ref, restored);
  }
  // Done even when the product was not found, so that an entry for a vanished product can still be
  // removed.
  local.dequeue(productId);
  return true;
}

// For steps that touch the edits at most: no snapshot and no flush.
QueueStep unchanged(PriceEdits edits) { return QueueStep{std::move(edits), std::nullopt, false}; }

// Consumes the local edit, so it has to be the last use of it in an operation.
QueueStep finished(PriceEdits edits, LocalEdit&& local, bool flush = false) {
  return QueueStep{std::move(edits), std::move(local).finish(), flush};
}

// ---- percentages ----

// Records one change of a product found and not queued.
using RecordChange = void (*)(LocalEdit&, PriceEdits&, const QueueContext&, ProductRef ref,
                              std::string_view productId, std::string_view newPrice, std::string_view baseline);

// The price each product of the selection has now, given its product.
template <class CurrentPrice>
BulkPercentStep bulkPercent(const StoreSnapshot& snapshot, PriceEdits edits, std::span<const std::string> productIds,
                            double percent, const QueueContext& context, CurrentPrice currentPrice,
                            RecordChange record) {
  LocalEdit local(snapshot, context.nowMs);
  std::size_t applied = 0;
  std::size_t skippedEnqueued = 0;
  // An id given twice is changed twice, because the second round reads the edit left by the first.
  // Callers should pass distinct ids.
  for (const std::string& productId : productIds) {
    // Of four ids, one queued, one unknown, one with an unreadable price and one good, the result
    // is applied 1 and skippedEnqueued 1. The unknown and the unreadable are in neither count.
    if (local.isQueued(productId)) {
      ++skippedEnqueued;
      continue;
    }
    const auto ref = local.find(productId);
    if (!ref) continue;
    const Product& product = local.product(*ref);
    // Copied because it may view the edit or the product that `record` is about to replace.
    const std::string current(currentPrice(edits, product));
    // A price that cannot be read has no amount to change: it stays as it is.
    const store::PriceParseResult parsed = store::parsePriceStrict(current);
    if (!parsed.ok) continue;
    const std::string next = store::formatCentsForDisplay(store::applyPercentToCents(static_cast<double>(parsed.cents), percent));
    // If the percentage leaves the shown text as it was, no edit is recorded and the product is
    // not counted.
    if (trimmed(next) == trimmed(current)) continue;
    // The baseline is the label's price, not the current one, so a percentage that lands back on
    // the label's price drops the edit.
    const std::string baseline(labelPrice(product));
    record(local, edits, context, *ref, productId, next, baseline);
    ++applied;
  }
  return BulkPercentStep{finished(std::move(edits), std::move(local)), applied, skippedEnqueued};
}

// Zero would change nothing, and NaN or infinity cannot give a price.
bool usablePercent(double percent) { return std::isfinite(percent) && percent != 0; }

// ---- sends ----

// The cents a product goes to the queue with, or why it cannot go: a
// product without an EAN or with a price that cannot be read would reach the
// label wrong.
struct Admission {
  std::int64_t cents = 0;
  std::optional<std::string> refusal;  // the error for the feedback and the log
};
Admission admissionOf(const Product& product, std::string_view price) {
  // The EAN is tested first, so a product failing both tests reports the missing EAN alone.
  // commitAllPendingPrices relies on this order to tell the two refusals apart.
  if (trimmed(*product.ean).empty()) return {0, std::string(*product.name) + ": EAN mancante"};
  const store::PriceParseResult parsed = store::parsePriceStrict(price);
  if (!parsed.ok) return {0, std::string(*product.name) + ": prezzo non valido"};
  return {parsed.cents, std::nullopt};
}

// Calls visit(productId, cents) for each product the plan sends.
template <class Visit>
void forEachSent(const ListSendPlan& plan, Visit visit) {
  for (const store::StoreOp& op : plan.ops) {
    if (const auto* enqueue = std::get_if<store::ops::EnqueuePrice>(&op)) visit(enqueue->productId, enqueue->cents);
  }
}

// "{start}{name}{end}" in one allocation.
std::string line(std::string_view start, std::string_view middle, std::string_view end = {},
                 std::string_view more = {}, std::string_view last = {}) {
  std::string text;
  text.reserve(start.size() + middle.size() + end.size() + more.size() + last.size());
  text.append(start).append(middle).append(end).append(more).append(last);
  return text;
}

std::optional<EnqueueFeedback> feedbackOf(std::size_t ok, std::size_t skipped, std::vector<std::string> errors) {
  // No counts and no errors means there is nothing to show, as when each edit belonged to a
  // product that is gone.
  if (ok == 0 && skipped == 0 && errors.empty()) return std::nullopt;
  return EnqueueFeedback{ok, skipped, std::move(errors)};
}

}  // namespace

// ---- one product ----

QueueStep handleListPriceChange(const StoreSnapshot& snapshot, PriceEdits edits, std::string_view productId,
                                std::string_view newPrice, std::string_view originalPrice,
                                const QueueContext& context) {
  LocalEdit local(snapshot, context.nowMs);
  listPriceChange(local, edits, productId, newPrice, originalPrice);
  return finished(std::move(edits), std::move(local));
}

QueueStep handlePriceChange(const StoreSnapshot& snapshot, PriceEdits edits, std::string_view productId,
                            std::string_view newPrice, std::string_view originalPrice, const QueueContext& context) {
  LocalEdit local(snapshot, context.nowMs);
  zonePriceChange(local, edits, context.zoneKey, productId, newPrice, originalPrice);
  return finished(std::move(edits), std::move(local));
}

// Sets or clears the mark without touching the store's price, so the step carries no snapshot. A
// queued product is left as it is.
QueueStep markPricePending(const StoreSnapshot& snapshot, PriceEdits edits, std::string_view productId,
                           std::string_view price, bool on, const QueueContext& context) {
  if (snapshot.enqueuedPrices && snapshot.enqueuedPrices->contains(productId)) return unchanged(std::move(edits));
  const bool zoneOpen = !context.zoneKey.empty();
  if (on) {
    edits.list.insertOrAssign(productId, std::string(price));
    // With a zone open the mark goes into both maps, and clearing it below takes it out of both,
    // so the list and the sidebar agree.
    if (zoneOpen) {
      edits.zone.insertOrAssign(zoneEditKey(context.zoneKey, productId),
                                ZoneEdit{context.zoneKey, std::string(productId), std::string(price)});
    }
  } else {
    edits.list.erase(productId);
    if (zoneOpen) edits.zone.erase(zoneEditKey(context.zoneKey, productId));
  }
  return unchanged(std::move(edits));
}

QueueStep markTagUpdatePending(const StoreSnapshot& snapshot, PriceEdits edits, std::string_view productId,
                               const QueueContext& context) {
  const Product* product = store::findProductIn(snapshot, productId);
  if (product == nullptr) return unchanged(std::move(edits));
  // Marks the current price as it stands. Going through markPricePending skips the comparison with
  // the label's price, which would drop an edit that changes nothing, and so the label can be sent
  // again at the same price.
  return markPricePending(snapshot, std::move(edits), productId, *product->price, true, context);
}

QueueStep revertListPendingPrice(const StoreSnapshot& snapshot, PriceEdits edits, std::string_view productId,
                                 const QueueContext& context) {
  LocalEdit local(snapshot, context.nowMs);
  revertList(local, edits, productId);
  return finished(std::move(edits), std::move(local));
}

// Takes the product out of the edits and the queue but keeps its current price, unlike
// revertListPendingPrice and removeFromTaskQueue, which go back to the label's price.
QueueStep removePendingForProduct(const StoreSnapshot& snapshot, PriceEdits edits, std::string_view productId,
                                  const QueueContext& context) {
  LocalEdit local(snapshot, context.nowMs);
  edits.list.erase(productId);
  if (local.isQueued(productId)) local.dequeue(productId);
  dropZoneEditsOf(edits, productId);
  return finished(std::move(edits), std::move(local));
}

QueueStep removeFromTaskQueue(const StoreSnapshot& snapshot, PriceEdits edits, std::string_view productId,
                              const QueueContext& context) {
  LocalEdit local(snapshot, context.nowMs);
  const bool removed = takeOutOfQueue(local, productId);
  // A flush is asked for only when a queue entry was really removed.
  return finished(std::move(edits), std::move(local), removed);
}

QueueStep removeFromUpdateQueue(const StoreSnapshot& snapshot, PriceEdits edits, std::string_view productId,
                                const QueueContext& context) {
  // The list edit comes first: a product that has an edit and is also queued loses the edit in
  // this call and stays queued.
  if (edits.list.contains(productId)) return revertListPendingPrice(snapshot, std::move(edits), productId, context);
  return removeFromTaskQueue(snapshot, std::move(edits), productId, context);
}

QueueStep removeManyFromUpdateQueue(const StoreSnapshot& snapshot, PriceEdits edits,
                                    std::span<const std::string> productIds, const QueueContext& context) {
  LocalEdit local(snapshot, context.nowMs);
  std::unordered_set<std::string_view, store::TextHash, std::equal_to<>> seen;
  bool removed = false;
  for (const std::string& productId : productIds) {
    // Without this, a repeated id whose list edit was just reverted would reach the queue branch
    // on its second turn and be dequeued as well.
    if (!seen.insert(productId).second) continue;
    if (edits.list.contains(productId)) {
      revertList(local, edits, productId);
    } else {
      // The call stands before `||` so that it runs for each product; the other way round, the
      // first success would stop later ones from being removed.
      removed = takeOutOfQueue(local, productId) || removed;
    }
  }
  return finished(std::move(edits), std::move(local), removed);
}

// ---- all edits ----

QueueStep clearPendingEdits(const StoreSnapshot& snapshot, PriceEdits edits, const QueueContext& context) {
  LocalEdit local(snapshot, context.nowMs);
  for (const auto& [key, edit] : edits.zone) {
    // The edit's own zone key is the hint, so the price is put back in the department where the
    // edit was made.
    if (const auto ref = local.find(edit.productId, edit.zoneKey)) local.restoreLabelPrice(*ref);
  }
  // Cleared after the loop, which still reads each edit's product and zone.
  edits.zone.clear();
  return finished(std::move(edits), std::move(local));
}

PriceEdits clearListPendingPrices(PriceEdits edits) {
  edits.list.clear();
  return edits;
}

// List edits are dropped without putting their prices back; the zone edits' products are the ones
// restored.
QueueStep clearAllPendingPrices(const StoreSnapshot& snapshot, PriceEdits edits, const QueueContext& context) {
  QueueStep step = clearPendingEdits(snapshot, std::move(edits), context);
  step.edits.list.clear();
  return step;
}

QueueStep cancelAllListPendingChanges(const StoreSnapshot& snapshot, PriceEdits edits,
                                      const QueueContext& context) {
  // Must come before the list is cleared, since list edits are part of the set. It holds copies of
  // the ids, so they stay valid afterwards.
  const ListPendingSet pending = listPendingSet(snapshot, edits, UltimiCambiWindow(context.nowMs, context.calendar));
  LocalEdit local(snapshot, context.nowMs);
  for (const std::string& productId : pending.ids) {
    // Covers products with a pending change in the store as well as those with a list edit. An id
    // no longer in the store is passed over.
    if (const auto ref = local.find(productId)) local.restoreLabelPrice(*ref);
  }
  edits.list.clear();
  // Views into `pending.ids`, which must stay unchanged while this set is in use.
  const std::unordered_set<std::string_view, store::TextHash, std::equal_to<>> cancelled(pending.ids.begin(),
                                                                                          pending.ids.end());
  dropZoneEditsOfAll(edits, cancelled);
  // The flush is asked for even when the set was empty.
  return finished(std::move(edits), std::move(local), true);
}

// ---- percentages ----

BulkPercentStep applyBulkPricePercent(const StoreSnapshot& snapshot, PriceEdits edits,
                                      std::span<const std::string> productIds, double percent,
                                      const QueueContext& context) {
  if (!usablePercent(percent)) return BulkPercentStep{unchanged(std::move(edits)), 0, 0};
  return bulkPercent(
      snapshot, std::move(edits), productIds, percent, context,
      [](const PriceEdits& edits, const Product& product) -> std::string_view {
        // An edit in the list goes before the product's price, so a percentage builds on what the
        // operator last typed.
        const std::string* edited = edits.list.find(product.id);
        return edited != nullptr ? std::string_view(*edited) : std::string_view(*product.price);
      },
      [](LocalEdit& local, PriceEdits& edits, const QueueContext&, ProductRef ref, std::string_view productId,
         std::string_view newPrice, std::string_view baseline) {
        // bulkPercent has already checked the queue and found the product, so the step that
        // repeats neither is enough.
        listPriceChangeOf(local, edits, ref, productId, newPrice, baseline);
      });
}

BulkPercentStep planZoneBulkPricePercent(const StoreSnapshot& snapshot, PriceEdits edits,
                                         std::span<const std::string> productIds, double percent,
                                         const QueueContext& context) {
  // A zone edit needs a zone for its key and its department, so with none open nothing is applied.
  if (context.zoneKey.empty() || !usablePercent(percent)) return BulkPercentStep{unchanged(std::move(edits)), 0, 0};
  return bulkPercent(
      snapshot, std::move(edits), productIds, percent, context,
      [&](const PriceEdits& edits, const Product& product) -> std::string_view {
        // Reads the edit of the open zone alone; one made for the same product in another zone
        // does not count.
        const ZoneEdit* edited = edits.zone.find(zoneEditKey(context.zoneKey, product.id));
        return edited != nullptr ? std::string_view(edited->price) : std::string_view(*product.price);
      },
      [](LocalEdit& local, PriceEdits& edits, const QueueContext& context, ProductRef, std::string_view productId,
         std::string_view newPrice, std::string_view baseline) {
        // In the zone's department, as every zone edit.
        zonePriceChange(local, edits, context.zoneKey, productId, newPrice, baseline);
      });
}

// ---- sends ----

std::optional<ZoneSendStep> commitAllPendingPrices(const StoreSnapshot& snapshot, PriceEdits edits,
                                                   const QueueContext& context) {
  // No result at all when there are no zone edits, which differs from a step in which none could
  // be queued.
  if (edits.zone.empty()) return std::nullopt;
  LocalEdit local(snapshot, context.nowMs);
  const SendableTags sendable(snapshot);
  std::size_t queued = 0;
  std::size_t skipped = 0;
  std::vector<std::string> errors;
  std::vector<LogLine> log;
  // Views of the map's keys, so the loop must leave `edits.zone` as it is.
  std::unordered_set<std::string_view, store::TextHash, std::equal_to<>> sentKeys;
  for (const auto& [key, edit] : edits.zone) {
    const auto ref = local.find(edit.productId);
    if (!ref) continue;  // stays
    const Product& product = local.product(*ref);
    // No usable label code: the edit is counted as skipped and stays, ready for another send once
    // a label is bound.
    if (!sendable.has(edit.productId)) {
      ++skipped;
      continue;
    }
    Admission admission = admissionOf(product, edit.price);
    if (admission.refusal) {
      // Only a price that cannot be read is logged here: a missing EAN shows in the feedback.
      if (!trimmed(*product.ean).empty()) log.push_back(LogLine{LogLevel::error, "✗ " + *admission.refusal});
      errors.push_back(std::move(*admission.refusal));
      continue;
    }
    local.enqueue(edit.productId, admission.cents);
    // Remembers the edit's key, not the product id: if a product is edited in two zones and one
    // price is refused, that edit stays. `queued` likewise counts edits.
    sentKeys.insert(key);
    ++queued;
  }
  // Just the queued edits leave; skipped, refused and unknown ones remain for the operator.
  retainEntries(edits.zone, [&](const auto& entry) { return !sentKeys.contains(entry.first); });
  ZoneSendStep step{finished(std::move(edits), std::move(local), queued > 0), feedbackOf(queued, skipped, std::move(errors)),
                    std::move(log)};
  return step;
}

std::optional<ListSendPlan> planListSend(const StoreSnapshot& snapshot, const PriceEdits& edits,
                                         const QueueContext& context) {
  const std::vector<PendingItem> pending =
      listPendingItems(snapshot, edits, UltimiCambiWindow(context.nowMs, context.calendar));
  const SendableTags tags(snapshot);
  std::vector<char> sendable(pending.size());
  for (std::size_t i = 0; i < pending.size(); ++i) sendable[i] = tags.has(pending[i].productId) ? 1 : 0;
  // If no pending product has a usable label there is no plan at all. Once one has, a plan is
  // returned even if later checks refuse everything.
  if (std::find(sendable.begin(), sendable.end(), 1) == sendable.end()) return std::nullopt;

  ListSendPlan plan;
  plan.log.push_back(LogLine{LogLevel::info, "Invio ESL: " + counted(pending.size(), "1 prodotto in coda…",
                                                                     " prodotti in coda…")});
  plan.ops.reserve(pending.size() * 2);
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const PendingItem& item = pending[i];
    // A list edit whose product is gone is in the first log line's count but in neither `skipped`
    // nor `errors`.
    if (item.product == nullptr) continue;
    const Product& product = *item.product;
    // The list edit's text goes before the store's price, both for the queue and for the patch.
    const std::string_view price = item.listPrice != nullptr ? std::string_view(*item.listPrice) : *product.price;
    if (sendable[i] == 0) {
      ++plan.skipped;
      plan.log.push_back(LogLine{LogLevel::info, line("Saltato ", nameOrEan(product), ": nessun device code assegnato")});
      continue;
    }
    Admission admission = admissionOf(product, price);
    if (admission.refusal) {
      plan.log.push_back(LogLine{LogLevel::error, line("✗ ", *admission.refusal)});
      plan.errors.push_back(std::move(*admission.refusal));
      continue;
    }
    store::ProductPatch patch;
    patch["price"] = price;
    // Sends the label's price along, so the original is stated explicitly beside the new price.
    patch["priceOriginal"] = labelPrice(product);
    plan.ops.emplace_back(store::ops::PatchProduct{product.id, *item.repartoId, std::move(patch)});
    // Each accepted product adds a patch and an enqueue. The finishing steps recognise sent
    // products by the enqueue alone.
    plan.ops.emplace_back(store::ops::EnqueuePrice{product.id, admission.cents});
    ++plan.sentCount;
    plan.log.push_back(
        LogLine{LogLevel::ok, line("✓ ", nameOrEan(product), " → €", store::stripEuroSuffix(price), " in coda")});
  }
  // With nothing accepted the plan carries a refusal. One product without a label and one without
  // an EAN give skipped 1 and one error, and the message speaks of the skipped one; the first
  // error is used when none was skipped.
  if (plan.sentCount == 0) {
    plan.refusalFeedback = feedbackOf(0, plan.skipped, plan.errors);
    std::string message = plan.skipped == 1   ? "1 prodotto non inviato: assegna un device code al prodotto e riprova."
                          : plan.skipped > 1  ? std::to_string(plan.skipped) +
                                                   " prodotti non inviati: verifica device code e EAN."
                          : !plan.errors.empty() ? plan.errors.front()
                                                 : "Nessun prodotto messo in coda.";
    plan.refusal = SendResult{false, std::move(message)};
  }
  return plan;
}

// Reports success whatever the plan holds, so a plan that carries a refusal should not be passed
// here.
ListSendOutcome finishListSendAccepted(const ListSendPlan& plan, PriceEdits edits) {
  // The sent products by their position among the operations.
  store::FlatIndex<std::uint32_t> sent;
  sent.reserve(plan.sentCount);
  // Maps a stored position back to its product id; the index holds positions of enqueue operations
  // alone, so std::get finds the right type.
  const auto sentId = [&](std::uint32_t at) -> const std::string& {
    return std::get<store::ops::EnqueuePrice>(plan.ops[at]).productId;
  };
  for (std::size_t at = 0; at < plan.ops.size(); ++at) {
    if (std::holds_alternative<store::ops::EnqueuePrice>(plan.ops[at])) {
      sent.insert(store::textHash(sentId(static_cast<std::uint32_t>(at))), static_cast<std::uint32_t>(at));
    }
  }
  // Drops the list edits whose products were sent. Edits of skipped or refused products stay for
  // the next attempt, and zone edits are untouched.
  retainEntries(edits.list, [&](const auto& entry) {
    return sent.find(store::textHash(entry.first), [&](std::uint32_t at) { return sentId(at) == entry.first; }) ==
           nullptr;
  });

  ListSendOutcome outcome;
  outcome.edits = std::move(edits);
  const std::size_t n = plan.sentCount;
  outcome.log.push_back(LogLine{LogLevel::ok, counted(n, "1 prodotto in coda. Premi Cambia.",
                                                      " prodotti in coda. Premi Cambia.")});
  std::string message = counted(n, "1 prodotto messo in coda.", " prodotti messi in coda.");
  if (plan.skipped > 0) {
    outcome.log.push_back(LogLine{LogLevel::info, counted(plan.skipped, "1 prodotto saltato (senza device o EAN mancante)",
                                                          " prodotti saltati (senza device o EAN mancante)")});
    message.append(" ").append(counted(plan.skipped, "1 prodotto saltato.", " prodotti saltati."));
  }
  // Refusals are passed on beside the counts, so a partial send still shows what was left out.
  outcome.feedback = feedbackOf(n, plan.skipped, plan.errors);
  outcome.result = SendResult{true, std::move(message)};
  return outcome;
}

ListSendOutcome finishListSendFallback(const ListSendPlan& plan, const StoreSnapshot& current, PriceEdits edits,
                                       std::int64_t nowMs) {
  LocalEdit local(current, nowMs);
  // Replays the plan's queue entries on `current`, which may be newer than the snapshot the plan
  // was made from. The plan's price patches are not replayed.
  forEachSent(plan, [&](const std::string& productId, std::int64_t cents) { local.enqueue(productId, cents); });
  auto snapshot = std::move(local).finish();
  ListSendOutcome outcome = finishListSendAccepted(plan, std::move(edits));
  // The edits and texts are those of an accepted send; the fallback line goes in front so the log
  // tells first how the products were queued.
  outcome.log.insert(outcome.log.begin(), LogLine{LogLevel::info, std::string(LIST_SEND_FALLBACK_LOG)});
  outcome.snapshot = std::move(snapshot);
  // The queue was changed locally, so a flush is asked for.
  outcome.flush = true;
  return outcome;
}

// The edits come back as they were given, so the operator can send again without retyping a price.
ListSendOutcome finishListSendFailed(PriceEdits edits, std::string message) {
  ListSendOutcome outcome;
  outcome.edits = std::move(edits);
  outcome.result = SendResult{false, std::move(message)};
  return outcome;
}

}  // namespace lumaro::workspace
