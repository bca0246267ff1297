// The price queue's operations as plans: the snapshot and the edits held in
// memory go in; out come the new edits, at most one new snapshot (the local
// edit the program commits, however many products the operation touched),
// whether to save it at once, and for the sends the operations, counts, log
// lines and texts. The program commits, sends and shows; nothing here waits.
//
// A product's department is the one holding it; zone edits are made in the
// zone's department (`zoneKey`). A price edit is updateProductPricePatch: the
// label's price is `priceOriginal`, else `price`, and `priceChangedAt` marks
// a pending change. A product in the queue is never edited: it has to be taken
// out first, which puts the label's price back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/log_line.h"
#include "core/store/snapshot.h"
#include "core/store/store_ops.h"
#include "core/workspace/local_calendar.h"
#include "core/workspace/price_edits.h"

namespace lumaro::workspace {

// Titles of the operation dialog for a list send; only a failure is shown there.
inline constexpr std::string_view SEND_FAILED_TITLE = "Invio non riuscito";
inline constexpr std::string_view SEND_SUCCESS_TITLE = "Inviato correttamente";
inline constexpr std::string_view LIST_SEND_FALLBACK_LOG = "Invia lista: fallback PUT (ops non disponibile)";

struct QueueContext {
  std::int64_t nowMs = 0;
  LocalCalendar calendar;  // required: the list-pending set reads local dates
  std::string zoneKey;  // the department of the fixture open in the zone sidebar; empty when none
};

// What an operation leaves behind.
struct QueueStep {
  PriceEdits edits;
  // The new local copy when the store changed: one local edit for the whole
  // operation, `updatedAt` now. None when the store is untouched.
  std::optional<store::StoreSnapshot> snapshot;
  bool flush = false;  // save at once (flushSave) after committing it
};

// ---- one product ----

// List edit. Nothing when the product is queued or unknown; the list edit is
// dropped when the trimmed new price equals `originalPrice` (as text), else set;
// then the price edit.
QueueStep handleListPriceChange(const store::StoreSnapshot& snapshot, PriceEdits edits, std::string_view productId,
                                std::string_view newPrice, std::string_view originalPrice, const QueueContext& context);
// Zone edit under "{zone key}:{product id}", the same way; the price edit only
// when a zone is open (in the zone's department).
QueueStep handlePriceChange(const store::StoreSnapshot& snapshot, PriceEdits edits, std::string_view productId,
                            std::string_view newPrice, std::string_view originalPrice, const QueueContext& context);
// Nothing when queued; sets (on) or drops (off) the list edit, and the zone
// edit when a zone is open. The store is untouched.
QueueStep markPricePending(const store::StoreSnapshot& snapshot, PriceEdits edits, std::string_view productId,
                           std::string_view price, bool on, const QueueContext& context);
// The label must be written again although its price did not change.
QueueStep markTagUpdatePending(const store::StoreSnapshot& snapshot, PriceEdits edits, std::string_view productId,
                               const QueueContext& context);
// The label's price back (when the product is known), its list edit and every zone edit of it dropped.
QueueStep revertListPendingPrice(const store::StoreSnapshot& snapshot, PriceEdits edits, std::string_view productId,
                                 const QueueContext& context);
// After the product was deleted: its list edit, queue entry and zone edits go; no price is restored.
QueueStep removePendingForProduct(const store::StoreSnapshot& snapshot, PriceEdits edits,
                                  std::string_view productId, const QueueContext& context);
// Out of the queue with the label's price back; saved at once. Nothing when not queued.
QueueStep removeFromTaskQueue(const store::StoreSnapshot& snapshot, PriceEdits edits, std::string_view productId,
                              const QueueContext& context);
// A product with a list edit is reverted; any other is taken out of the queue.
QueueStep removeFromUpdateQueue(const store::StoreSnapshot& snapshot, PriceEdits edits, std::string_view productId,
                                const QueueContext& context);
// The same for each distinct id; the queue is stored and saved once, when
// something left it.
QueueStep removeManyFromUpdateQueue(const store::StoreSnapshot& snapshot, PriceEdits edits,
                                    std::span<const std::string> productIds, const QueueContext& context);

// ---- all edits ----

// Every zone edit whose product exists gets the label's price back in its
// zone's department; all zone edits are dropped.
QueueStep clearPendingEdits(const store::StoreSnapshot& snapshot, PriceEdits edits, const QueueContext& context);
// Drops the list edits; prices stay as edited.
PriceEdits clearListPendingPrices(PriceEdits edits);
// clearPendingEdits, then the list edits dropped.
QueueStep clearAllPendingPrices(const store::StoreSnapshot& snapshot, PriceEdits edits, const QueueContext& context);
// "Cancella": every product of the list-pending set gets the label's price
// back; list edits and those products' zone edits dropped; saved at once.
QueueStep cancelAllListPendingChanges(const store::StoreSnapshot& snapshot, PriceEdits edits,
                                      const QueueContext& context);

// ---- percentages ----

struct BulkPercentStep {
  QueueStep step;
  std::size_t applied = 0;
  std::size_t skippedEnqueued = 0;
};

// On a selection of the list: the price (its list edit, else `price`) times
// (1 + percent / 100) as applyPercentToPrice gives it, recorded as a list
// edit when its text changes. Queued products are counted in
// `skippedEnqueued`; unknown products and prices that cannot be read are
// passed over. A percentage that is 0 or not finite does nothing.
BulkPercentStep applyBulkPricePercent(const store::StoreSnapshot& snapshot, PriceEdits edits,
                                      std::span<const std::string> productIds, double percent,
                                      const QueueContext& context);
// The same on the zone: the price is the zone edit, else `price`; each change
// a zone edit. Nothing without a zone.
BulkPercentStep planZoneBulkPricePercent(const store::StoreSnapshot& snapshot, PriceEdits edits,
                                         std::span<const std::string> productIds, double percent,
                                         const QueueContext& context);

// ---- sends ----

// `enqueueFeedback`.
struct EnqueueFeedback {
  std::size_t ok = 0;
  std::size_t skipped = 0;
  std::vector<std::string> errors;
  friend bool operator==(const EnqueueFeedback&, const EnqueueFeedback&) = default;
};

struct SendResult {
  bool success = false;
  std::string message;
  friend bool operator==(const SendResult&, const SendResult&) = default;
};

// The zone's send button: each zone edit of an existing product with a
// sendable tag, an EAN and a readable price enters the queue (its cents) and
// is dropped; the others stay. The queue is one local edit, saved at once
// when something was queued. None when there is no zone edit.
struct ZoneSendStep {
  QueueStep step;
  std::optional<EnqueueFeedback> feedback;  // none when every count is 0
  std::vector<store::LogLine> log;
};
std::optional<ZoneSendStep> commitAllPendingPrices(const store::StoreSnapshot& snapshot, PriceEdits edits,
                                                   const QueueContext& context);

// "Invia alla coda", step one: the batch for the list-pending set. None when
// no product of the set has a sendable tag (nothing to do).
struct ListSendPlan {
  // patchProduct and enqueuePrice per product sent, one batch; the enqueuePrice
  // operations name the products sent and their cents.
  std::vector<store::StoreOp> ops;
  std::size_t sentCount = 0;
  std::size_t skipped = 0;          // without a sendable tag
  std::vector<std::string> errors;  // "{name}: EAN mancante", "{name}: prezzo non valido"
  std::vector<store::LogLine> log;  // the announcement and one line per product
  // When nothing can be sent the send ends here: this failure, and the feedback.
  std::optional<SendResult> refusal;
  std::optional<EnqueueFeedback> refusalFeedback;
};
std::optional<ListSendPlan> planListSend(const store::StoreSnapshot& snapshot, const PriceEdits& edits,
                                         const QueueContext& context);

// Step two, once the batch has an answer.
struct ListSendOutcome {
  PriceEdits edits;
  std::optional<store::StoreSnapshot> snapshot;  // the fallback's queue, a local edit
  bool flush = false;
  std::vector<store::LogLine> log;
  std::optional<EnqueueFeedback> feedback;  // none when every count is 0
  SendResult result;
};
// Accepted: the sent products' list edits are dropped.
ListSendOutcome finishListSendAccepted(const ListSendPlan& plan, PriceEdits edits);
// No operations endpoint: the sent cents are written into a copy of the
// current queue, stored as a local edit and saved at once; then as accepted.
ListSendOutcome finishListSendFallback(const ListSendPlan& plan, const store::StoreSnapshot& current,
                                       PriceEdits edits, std::int64_t nowMs);
// Any other failure (`message`: storeOpsUserMessage of it): edits untouched.
ListSendOutcome finishListSendFailed(PriceEdits edits, std::string message);

}  // namespace lumaro::workspace
