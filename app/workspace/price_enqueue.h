// The price queue's side of the workspace: the price edits held in memory
// (the list's and the zone panel's), the sends to the queue and the removals
// from it. The rules are the core's plans (core/workspace/price_queue.h);
// this object holds the edits, commits each plan's one local edit to the
// store data provider, sends the list's batch and tells the views.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>

#include "app/service/app_log.h"
#include "app/service/owned_tasks.h"
#include "app/store/store_data_provider.h"
#include "core/workspace/price_edits.h"
#include "core/workspace/price_queue.h"

namespace lumaro::app::workspace {

// How many products a percentage changed, and how many it passed over because they wait in the queue.
struct BulkPercentResult {
  Q_GADGET
  QML_VALUE_TYPE(bulkPercentResult)
  Q_PROPERTY(int applied MEMBER applied)
  Q_PROPERTY(int skippedEnqueued MEMBER skippedEnqueued)

 public:
  int applied = 0;
  int skippedEnqueued = 0;
};

class PriceEnqueue : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Held by the workspace controller")
  Q_PROPERTY(int pendingCount READ pendingCount NOTIFY changed)
  Q_PROPERTY(int listPendingCount READ listPendingCount NOTIFY changed)
  Q_PROPERTY(int listSendableCount READ listSendableCount NOTIFY changed)
  Q_PROPERTY(int listEnqueuedCount READ listEnqueuedCount NOTIFY changed)
  Q_PROPERTY(bool enqueueBusy READ enqueueBusy NOTIFY changed)
  Q_PROPERTY(bool listCommitBusy READ listCommitBusy NOTIFY changed)
  Q_PROPERTY(bool hasFeedback READ hasFeedback NOTIFY changed)
  Q_PROPERTY(int feedbackOk READ feedbackOk NOTIFY changed)
  Q_PROPERTY(int feedbackSkipped READ feedbackSkipped NOTIFY changed)
  Q_PROPERTY(QStringList feedbackErrors READ feedbackErrors NOTIFY changed)
  Q_PROPERTY(QString inviaAllaCodaLabel READ inviaAllaCodaLabel NOTIFY changed)
  Q_PROPERTY(QString cancellaLabel READ cancellaLabel NOTIFY changed)
  Q_PROPERTY(QString codaCountLabel READ codaCountLabel NOTIFY changed)

 public:
  struct Context {
    store::StoreDataProvider& provider;
    service::AppLog& log;
    lumaro::workspace::LocalCalendar calendar;
    // The department of the fixture open in the zone panel, or "".
    std::function<std::string()> zoneKey;
  };

  explicit PriceEnqueue(Context context, QObject* parent = nullptr);
  ~PriceEnqueue() override;

  int pendingCount() const { return static_cast<int>(edits_.zone.size()); }
  int listPendingCount() const { return static_cast<int>(pendingSet_.ids.size()); }
  int listSendableCount() const { return static_cast<int>(pendingSet_.sendable); }
  int listEnqueuedCount() const;
  bool enqueueBusy() const { return enqueueBusy_; }
  bool listCommitBusy() const { return listCommitBusy_; }
  bool hasFeedback() const { return feedback_.has_value(); }
  int feedbackOk() const { return feedback_ ? static_cast<int>(feedback_->ok) : 0; }
  int feedbackSkipped() const { return feedback_ ? static_cast<int>(feedback_->skipped) : 0; }
  QStringList feedbackErrors() const;
  QString inviaAllaCodaLabel() const;
  QString cancellaLabel() const;
  QString codaCountLabel() const;

  const lumaro::workspace::PriceEdits& edits() const { return edits_; }
  // The product's list edit, when it has one.
  std::optional<std::string> listPendingPrice(std::string_view productId) const;
  const std::vector<std::string>& listPendingIds() const { return pendingSet_.ids; }

  // ---- edits (each one local edit of the store at most) ----
  Q_INVOKABLE void handleListPriceChange(const QString& productId, const QString& newPrice,
                                         const QString& originalPrice);
  Q_INVOKABLE void handlePriceChange(const QString& productId, const QString& newPrice, const QString& originalPrice);
  void markPricePending(const std::string& productId, const std::string& price, bool on);
  void markTagUpdatePending(const std::string& productId);
  Q_INVOKABLE void revertListPendingPrice(const QString& productId);
  void removePendingForProduct(const std::string& productId);
  Q_INVOKABLE void removeFromTaskQueue(const QString& productId);
  Q_INVOKABLE void removeFromUpdateQueue(const QString& productId);
  Q_INVOKABLE void removeManyFromUpdateQueue(const QStringList& productIds);
  Q_INVOKABLE void clearPendingEdits();
  Q_INVOKABLE void clearListPendingPrices();
  Q_INVOKABLE void clearAllPendingPrices();
  Q_INVOKABLE void cancelAllListPendingChanges();
  Q_INVOKABLE lumaro::app::workspace::BulkPercentResult applyBulkPricePercent(const QStringList& productIds,
                                                                              double percent);
  Q_INVOKABLE lumaro::app::workspace::BulkPercentResult applyZoneBulkPricePercent(const QStringList& productIds,
                                                                                  double percent);

  // ---- sends ----
  // The zone's send button: its edits enter the queue (no batch: the queue
  // travels with the whole-store save). False when there was nothing to send.
  QCoro::Task<bool> commitAllPendingPrices();
  Q_INVOKABLE void sendZoneEdits();
  // "Invia alla coda": one batch for the list-pending set. None when nothing
  // ran (a send already running, or nothing sendable).
  QCoro::Task<std::optional<lumaro::workspace::SendResult>> commitListPendingChanges();

 signals:
  void changed();

 private:
  lumaro::workspace::QueueContext context() const;
  const lumaro::store::StoreSnapshot* snapshot() const;
  // Keeps the step's edits, commits its local edit and, when asked, saves at once.
  void apply(lumaro::workspace::QueueStep step);
  void log(const std::vector<lumaro::store::LogLine>& lines);
  void refresh();
  void setFeedback(std::optional<lumaro::workspace::EnqueueFeedback> feedback);
  QCoro::Task<void> flushQuietly();
  BulkPercentResult reported(const lumaro::workspace::BulkPercentStep& step);

  store::StoreDataProvider& provider_;
  service::AppLog& log_;
  lumaro::workspace::LocalCalendar calendar_;
  std::function<std::string()> zoneKey_;
  lumaro::workspace::PriceEdits edits_;
  lumaro::workspace::ListPendingSet pendingSet_;
  std::optional<lumaro::workspace::EnqueueFeedback> feedback_;
  bool enqueueBusy_ = false;
  bool listCommitBusy_ = false;
  service::OwnedTasks tasks_;  // last: its tasks are let go before what they use
};

}  // namespace lumaro::app::workspace
