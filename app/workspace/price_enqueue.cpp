/*
 * Turns price edits, removals and sends into plans that the core computes from the current
 * snapshot and the edits held here. Applying a plan keeps its edits, hands its snapshot to the
 * provider, starts a save when asked and recomputes the pending set before telling the views. The
 * two sends are coroutines with a busy flag each, and after an await they check that this object
 * still exists before touching its members. The list's send also asks the provider to run a batch,
 * and its outcome decides which edits and snapshot remain.
 */
#include "app/workspace/price_enqueue.h"

#include <QPointer>

#include "app/service/text_conversion.h"
#include "app/workspace/ignoring_result.h"
#include "core/store/store_ops_errors.h"
#include "core/workspace/queue_labels.h"
#include "core/workspace/ultimi_cambi.h"

namespace lumaro::app::workspace {

namespace {

namespace queue = lumaro::workspace;

std::vector<std::string> idsOf(const QStringList& productIds) {
  std::vector<std::string> ids;
  ids.reserve(static_cast<std::size_t>(productIds.size()));
  for (const auto& id : productIds) ids.push_back(id.toStdString());
  return ids;
}

}  // namespace

PriceEnqueue::PriceEnqueue(Context context, QObject* parent)
    : QObject(parent),
      provider_(context.provider),
      log_(context.log),
      calendar_(std::move(context.calendar)),
      zoneKey_(std::move(context.zoneKey)),
      tasks_(context.log) {
  connect(&provider_, &store::StoreDataProvider::snapshotChanged, this, &PriceEnqueue::refresh);
  // Covers a snapshot that was there before the connection was made, for which no signal would
  // arrive.
  refresh();
}

PriceEnqueue::~PriceEnqueue() = default;

// ---- state ------------------------------------------------------------------------------------------

const lumaro::store::StoreSnapshot* PriceEnqueue::snapshot() const {
  // The pointer leads into the provider's own snapshot, so code that has awaited something must
  // call this again instead of keeping it.
  const auto& current = provider_.snapshot();
  return current ? &*current : nullptr;
}

// Built anew for each plan, so the time and the open zone are those of the moment of the action.
queue::QueueContext PriceEnqueue::context() const { return {provider_.nowMs(), calendar_, zoneKey_()}; }

int PriceEnqueue::listEnqueuedCount() const {
  const auto* current = snapshot();
  // Gives 0 both without a snapshot and for a snapshot that has no queue.
  return current && current->enqueuedPrices ? static_cast<int>(current->enqueuedPrices->size()) : 0;
}

QStringList PriceEnqueue::feedbackErrors() const {
  QStringList errors;
  if (feedback_) {
    for (const auto& error : feedback_->errors) errors << toQString(error);
  }
  return errors;
}

QString PriceEnqueue::inviaAllaCodaLabel() const { return toQString(queue::inviaAllaCodaLabel(listCommitBusy_)); }
QString PriceEnqueue::cancellaLabel() const { return toQString(queue::cancellaCambiPrezzoLabel(listPendingCount())); }
QString PriceEnqueue::codaCountLabel() const { return toQString(queue::codaCountLabel(listEnqueuedCount())); }

std::optional<std::string> PriceEnqueue::listPendingPrice(std::string_view productId) const {
  const auto* price = edits_.list.find(productId);
  return price ? std::optional<std::string>(*price) : std::nullopt;
}

void PriceEnqueue::refresh() {
  const auto* current = snapshot();
  // The window depends on the current time, so the set and its counts show the state at the last
  // refresh, not at the moment they are read.
  pendingSet_ = current ? queue::listPendingSet(*current, edits_, queue::UltimiCambiWindow(provider_.nowMs(), calendar_))
                        : queue::ListPendingSet{};
  emit changed();
}

void PriceEnqueue::setFeedback(std::optional<queue::EnqueueFeedback> feedback) { feedback_ = std::move(feedback); }

void PriceEnqueue::log(const std::vector<lumaro::store::LogLine>& lines) {
  for (const auto& line : lines) log_.append(toQString(line.text), line.level);
}

QCoro::Task<void> PriceEnqueue::flushQuietly() {
  try {
    auto flushing = provider_.flushSave();
    co_await std::move(flushing);
  } catch (const std::exception&) {
    // The provider has logged it and its save state shows it; the next save retries.
  }
}

void PriceEnqueue::apply(queue::QueueStep step) {
  // The edits are replaced before the commit, so a refresh set off by snapshotChanged already
  // pairs the new snapshot with the new edits.
  edits_ = std::move(step.edits);
  if (step.snapshot) provider_.commitLocalEdit(std::move(*step.snapshot));
  // The save is started but not awaited: apply() returns while it may still be running. A send
  // that must wait for it clears the flag beforehand.
  if (step.flush) tasks_.start(flushQuietly(), QStringLiteral("Salvataggio negozio non riuscito"));
  // Needed even when the step carries no snapshot, because the edits alone can change the pending
  // set.
  refresh();
}

// ---- edits ----------------------------------------------------------------------------------------

void PriceEnqueue::handleListPriceChange(const QString& productId, const QString& newPrice,
                                         const QString& originalPrice) {
  if (const auto* current = snapshot()) {
    apply(queue::handleListPriceChange(*current, edits_, productId.toStdString(), newPrice.toStdString(),
                                       originalPrice.toStdString(), context()));
  }
}

void PriceEnqueue::handlePriceChange(const QString& productId, const QString& newPrice, const QString& originalPrice) {
  if (const auto* current = snapshot()) {
    apply(queue::handlePriceChange(*current, edits_, productId.toStdString(), newPrice.toStdString(),
                                   originalPrice.toStdString(), context()));
  }
}

void PriceEnqueue::markPricePending(const std::string& productId, const std::string& price, bool on) {
  if (const auto* current = snapshot()) apply(queue::markPricePending(*current, edits_, productId, price, on, context()));
}

void PriceEnqueue::markTagUpdatePending(const std::string& productId) {
  if (const auto* current = snapshot()) apply(queue::markTagUpdatePending(*current, edits_, productId, context()));
}

void PriceEnqueue::revertListPendingPrice(const QString& productId) {
  if (const auto* current = snapshot()) {
    apply(queue::revertListPendingPrice(*current, edits_, productId.toStdString(), context()));
  }
}

void PriceEnqueue::removePendingForProduct(const std::string& productId) {
  if (const auto* current = snapshot()) apply(queue::removePendingForProduct(*current, edits_, productId, context()));
}

void PriceEnqueue::removeFromTaskQueue(const QString& productId) {
  if (const auto* current = snapshot()) {
    apply(queue::removeFromTaskQueue(*current, edits_, productId.toStdString(), context()));
  }
}

void PriceEnqueue::removeFromUpdateQueue(const QString& productId) {
  if (const auto* current = snapshot()) {
    apply(queue::removeFromUpdateQueue(*current, edits_, productId.toStdString(), context()));
  }
}

void PriceEnqueue::removeManyFromUpdateQueue(const QStringList& productIds) {
  if (const auto* current = snapshot()) {
    apply(queue::removeManyFromUpdateQueue(*current, edits_, idsOf(productIds), context()));
  }
}

void PriceEnqueue::clearPendingEdits() {
  if (const auto* current = snapshot()) apply(queue::clearPendingEdits(*current, edits_, context()));
}

void PriceEnqueue::clearListPendingPrices() {
  // Touches just the edits in memory, so unlike the other removals it works without a snapshot and
  // commits nothing to the store.
  edits_ = queue::clearListPendingPrices(std::move(edits_));
  refresh();
}

void PriceEnqueue::clearAllPendingPrices() {
  if (const auto* current = snapshot()) apply(queue::clearAllPendingPrices(*current, edits_, context()));
}

void PriceEnqueue::cancelAllListPendingChanges() {
  if (const auto* current = snapshot()) apply(queue::cancelAllListPendingChanges(*current, edits_, context()));
}

BulkPercentResult PriceEnqueue::reported(const queue::BulkPercentStep& step) {
  return {static_cast<int>(step.applied), static_cast<int>(step.skippedEnqueued)};
}

BulkPercentResult PriceEnqueue::applyBulkPricePercent(const QStringList& productIds, double percent) {
  const auto* current = snapshot();
  // Both counts are then 0, the same answer as for a percentage that changed nothing.
  if (!current) return {};
  auto step = queue::applyBulkPricePercent(*current, edits_, idsOf(productIds), percent, context());
  const auto result = reported(step);
  apply(std::move(step.step));
  return result;
}

BulkPercentResult PriceEnqueue::applyZoneBulkPricePercent(const QStringList& productIds, double percent) {
  const auto* current = snapshot();
  if (!current) return {};
  auto step = queue::planZoneBulkPricePercent(*current, edits_, idsOf(productIds), percent, context());
  const auto result = reported(step);
  apply(std::move(step.step));
  return result;
}

// ---- sends ------------------------------------------------------------------------------------------

QCoro::Task<bool> PriceEnqueue::commitAllPendingPrices() {
  const auto* current = snapshot();
  if (enqueueBusy_ || !current) co_return false;
  auto send = queue::commitAllPendingPrices(*current, edits_, context());
  if (!send) co_return false;
  // Raised before apply(), whose refresh() emits the signal that shows the views both the busy
  // state and the cleared feedback.
  enqueueBusy_ = true;
  setFeedback(std::nullopt);
  const bool flush = send->step.flush;
  send->step.flush = false;  // awaited below, so the send is busy until the queue is saved
  apply(std::move(send->step));
  log(send->log);
  QPointer<PriceEnqueue> self(this);
  if (flush) {
    auto flushing = flushQuietly();
    co_await std::move(flushing);
    // Still true: the edits entered the queue before the await, and just the feedback is lost.
    if (!self) co_return true;
  }
  // flushQuietly() swallows a failed save, so the feedback describes what entered the queue, not
  // whether it was saved.
  setFeedback(std::move(send->feedback));
  enqueueBusy_ = false;
  emit changed();
  co_return true;
}

void PriceEnqueue::sendZoneEdits() {
  tasks_.start(ignoringResult(commitAllPendingPrices()), QStringLiteral("Invio zona non riuscito"));
}

QCoro::Task<std::optional<queue::SendResult>> PriceEnqueue::commitListPendingChanges() {
  const auto* current = snapshot();
  // The count comes from the last refresh; the plan below is made from the current snapshot and
  // can still find nothing to send.
  if (listCommitBusy_ || !current || pendingSet_.sendable == 0) co_return std::nullopt;
  auto plan = queue::planListSend(*current, edits_, context());
  if (!plan) co_return std::nullopt;
  listCommitBusy_ = true;
  setFeedback(std::nullopt);
  // No step is applied before the batch goes out, so the busy state has to be announced here.
  emit changed();
  log(plan->log);
  // A refused plan sends nothing and leaves the edits as they were; the caller gets the refusal as
  // the result.
  if (plan->refusal) {
    setFeedback(plan->refusalFeedback);
    listCommitBusy_ = false;
    emit changed();
    co_return plan->refusal;
  }

  QPointer<PriceEnqueue> self(this);
  std::optional<queue::ListSendOutcome> outcome;
  std::optional<std::string> failure;
  bool unavailable = false;
  try {
    auto sending = provider_.applyStoreOps(plan->ops);
    co_await std::move(sending);
  } catch (const std::exception& error) {
    // The handler just records what happened, because a coroutine cannot await inside a catch
    // block and the fallback may need a save.
    unavailable = lumaro::store::isStoreOpsUnavailable(error);
    failure = lumaro::store::storeOpsUserMessage(error);
  }
  // The caller gets none here even when the batch was accepted, since no outcome was worked out.
  if (!self) co_return std::nullopt;
  // Three ways out: the batch was accepted; batches are unavailable, and the plan is carried out
  // on the local snapshot; or it failed. Unavailable with no snapshot left counts as failed. The
  // finishing functions get edits_ as it is now, so prices typed while the batch was under way are
  // taken into account.
  if (!failure) {
    outcome = queue::finishListSendAccepted(*plan, edits_);
  } else if (unavailable && snapshot()) {
    outcome = queue::finishListSendFallback(*plan, *snapshot(), edits_, provider_.nowMs());
  } else {
    outcome = queue::finishListSendFailed(edits_, *failure);
  }
  edits_ = std::move(outcome->edits);
  if (outcome->snapshot) provider_.commitLocalEdit(std::move(*outcome->snapshot));
  log(outcome->log);
  if (outcome->flush) {
    auto flushing = flushQuietly();
    co_await std::move(flushing);
    // The outcome was settled before the save, so it can be returned even though this object is
    // gone.
    if (!self) co_return outcome->result;
  }
  setFeedback(std::move(outcome->feedback));
  // Lowered before refresh(), so one signal shows the new counts, the feedback and the end of the
  // send together.
  listCommitBusy_ = false;
  refresh();
  co_return outcome->result;
}

}  // namespace lumaro::app::workspace
