// "Cambia": asks the store service to write the price queue to the labels
// through the store's Base Station, follows the job until it ends and says
// how it went. The texts and outcomes are the core's
// (core/workspace/station_publish.h); this object runs the requests, the
// poll timer, the cancel and the store's reload after the job.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/service/api_client.h"
#include "app/service/app_log.h"
#include "app/service/owned_tasks.h"
#include "core/store/store_meta.h"
#include "core/workspace/station_publish.h"

namespace lumaro::app::store {
class StoreDataProvider;
}

namespace lumaro::app::workspace {

class StationPublisher : public QObject {
 public:
  static constexpr std::chrono::milliseconds POLL_INTERVAL{1000};

  // The open store as a publish sees it.
  class Host {
   public:
    virtual ~Host() = default;
    virtual QString storeId() const = 0;
    virtual lumaro::store::StoreMeta storeMeta() const = 0;
    virtual std::size_t queueSize() const = 0;
    virtual std::int64_t nowMs() const = 0;
    // Sends what is unsaved, so that the service holds the queue as the user sees it.
    virtual QCoro::Task<void> flushSave() = 0;
    // Takes the service's copy after the job, unsaved edits merged over it.
    virtual QCoro::Task<void> syncAfterStationPublish() = 0;
  };

  using Progress = std::function<void(const lumaro::workspace::StationProgress&)>;

  StationPublisher(Host& host, service::ApiClient& api, service::AppLog& log, QObject* parent = nullptr);
  ~StationPublisher() override;

  // Between two reads of a running job; tests shorten it.
  void setPollInterval(std::chrono::milliseconds interval) { pollInterval_ = interval; }
  std::chrono::milliseconds pollInterval() const { return pollInterval_; }

  // None when the store has no Base Station, or while another publish runs.
  // Every failure is a result whose `success` is false.
  QCoro::Task<std::optional<lumaro::workspace::PublishResult>> publishStationQueue(Progress onProgress);
  // The running publish stops at its next turn; the job, once known, is
  // cancelled at the service (a failure of that request is ignored).
  void cancelStationPublish();
  bool running() const { return running_; }

 private:
  QCoro::Task<lumaro::workspace::PublishResult> runJob(std::size_t queueSize, Progress onProgress);
  QCoro::Task<void> sendCancel(QString storeId, QString jobId);
  void logLine(const lumaro::store::LogLine& line);

  Host& host_;
  service::ApiClient& api_;
  service::AppLog& log_;
  std::chrono::milliseconds pollInterval_ = POLL_INTERVAL;
  bool running_ = false;
  bool cancelRequested_ = false;
  // The job being followed, while a publish runs and once the service named it.
  std::optional<std::pair<QString, QString>> job_;
  service::OwnedTasks tasks_;  // last: its tasks are let go before what they use
};

// The host over the open store's data provider.
class ProviderStationHost : public StationPublisher::Host {
 public:
  explicit ProviderStationHost(store::StoreDataProvider& provider) : provider_(provider) {}
  QString storeId() const override;
  lumaro::store::StoreMeta storeMeta() const override;
  std::size_t queueSize() const override;
  std::int64_t nowMs() const override;
  QCoro::Task<void> flushSave() override;
  QCoro::Task<void> syncAfterStationPublish() override;

 private:
  store::StoreDataProvider& provider_;
};

}  // namespace lumaro::app::workspace
