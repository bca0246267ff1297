/*
 * Runs one publish of the price queue at a time, from the save of unsaved edits through the
 * service's job to the reload of the store. publishStationQueue makes the first checks and holds
 * running_ for the whole run, while runJob does the steps in order. Both are coroutines that can
 * resume after this object is destroyed, so members are touched after a wait only once a QPointer
 * has been tested. A cancel sets cancelRequested_, which runJob reads between its steps, and job_
 * tells whether there is already a job to cancel at the service.
 */
#include "app/workspace/station_publisher.h"

#include <QPointer>
#include <QTimer>
#include <qcoro/qcorotimer.h>
#include <exception>

#include "app/service/station_api.h"
#include "app/service/text_conversion.h"
#include "app/store/store_data_provider.h"

namespace lumaro::app::workspace {

namespace rules = lumaro::workspace;

StationPublisher::StationPublisher(Host& host, service::ApiClient& api, service::AppLog& log, QObject* parent)
    : QObject(parent), host_(host), api_(api), log_(log), tasks_(log) {}

StationPublisher::~StationPublisher() = default;

void StationPublisher::logLine(const lumaro::store::LogLine& line) { log_.append(toQString(line.text), line.level); }

QCoro::Task<std::optional<rules::PublishResult>> StationPublisher::publishStationQueue(Progress onProgress) {
  const auto meta = host_.storeMeta();
  if (!meta.hasBaseStation || running_) co_return std::nullopt;
  const auto queueSize = host_.queueSize();
  // A refusal is a failed result with its message, unlike the empty return above, which means that
  // no publish was attempted.
  if (const auto refusal = rules::stationStartRefusal(meta, !host_.storeId().isEmpty(), queueSize)) {
    if (*refusal == rules::STATION_OFFLINE_MESSAGE) {
      log_.append(toQString(rules::STATION_OFFLINE_LOG), service::LogLevel::error);
    }
    co_return rules::stationFailure(std::string(*refusal));
  }
  // A cancel pressed from here on counts, the save before the job included.
  running_ = true;
  cancelRequested_ = false;
  job_.reset();
  QPointer<StationPublisher> self(this);
  // Clears the run's state on every way out, exceptions included, so a failed publish can't block
  // the next one. It refers to the local self, which is declared earlier and so outlives it.
  struct Done {
    QPointer<StationPublisher>& self;
    ~Done() {
      if (self) {
        self->running_ = false;
        self->job_.reset();
      }
    }
  } done{self};
  auto running = runJob(queueSize, std::move(onProgress));
  auto result = co_await std::move(running);
  co_return result;
}

QCoro::Task<rules::PublishResult> StationPublisher::runJob(std::size_t queueSize, Progress onProgress) {
  QPointer<StationPublisher> self(this);
  // Called after each wait: it leaves the coroutine by exception before any member of a destroyed
  // publisher is read.
  const auto ownerGone = [&self] {
    if (!self) throw service::Cancelled{};
  };
  // Taken once, so the start, the reads and the cancel name the same store throughout the run.
  const QString storeId = host_.storeId();
  const auto report = [&](const rules::StationProgress& progress) {
    if (onProgress) onProgress(progress);
  };

  std::optional<QString> flushError;
  try {
    auto flushing = host_.flushSave();
    co_await std::move(flushing);
  } catch (const std::exception& error) {
    // Only the text is kept here, because the log and the cancel flag are members and may be read
    // only after the ownerGone below.
    flushError = QString::fromUtf8(error.what());
  }
  ownerGone();
  // A failed save ends the run before a job exists: the service would otherwise write a queue that
  // lacks the user's last edits.
  if (flushError) {
    const auto failed = rules::stationRequestFailure(flushError->toStdString(), cancelRequested_);
    logLine(failed.log);
    co_return failed.result;
  }
  log_.append(toQString(rules::stationStartLogLine(queueSize)), service::LogLevel::info);
  report({0, static_cast<std::int64_t>(queueSize), std::string(rules::STATION_PREPARING_MESSAGE)});
  // A cancel during the save ends here, with no job to cancel at the service and no reload needed.
  if (cancelRequested_) {
    const auto cancelled = rules::stationCancelled();
    logLine(cancelled.log);
    co_return cancelled.result;
  }

  // Points into tasks_, so it is used only where ownerGone has passed since the last wait.
  const auto* cancel = &tasks_.cancellation();
  bool created = false;
  std::optional<rules::FinishedJob> finished;
  try {
    auto starting = service::apiPublishStation(api_, storeId, cancel);
    const QString jobId = co_await std::move(starting);
    ownerGone();
    // From here the service has accepted the request, so the store is reloaded below whatever
    // follows, even when the job id is empty or a later read fails.
    created = true;
    if (jobId.isEmpty()) {
      finished = rules::stationRequestFailure("", cancelRequested_);
    } else if (cancelRequested_) {
      // The cancel came before the service named the job: without this
      // request the station would write on while the user reads that it stopped.
      auto cancelling = sendCancel(storeId, jobId);
      co_await std::move(cancelling);
      ownerGone();
      finished = rules::stationCancelled();
    } else {
      // From here cancelStationPublish sends the cancel request itself. Nothing waits between the
      // flag's test above and this line, so one cancel leads to one request.
      job_ = {storeId, jobId};
      auto reading = service::apiGetStationJob(api_, storeId, jobId, cancel);
      auto job = co_await std::move(reading);
      ownerGone();
      // The flag is tested after a wait and a fresh read, so a cancel takes effect after at most
      // one poll interval plus that read.
      while (job.status == rules::STATION_RUNNING && !cancelRequested_) {
        report(rules::stationJobProgress(job, queueSize, host_.nowMs()));
        QTimer wait;
        wait.setSingleShot(true);
        wait.setTimerType(Qt::PreciseTimer);
        wait.start(pollInterval_);
        co_await wait;
        ownerGone();
        auto again = service::apiGetStationJob(api_, storeId, jobId, cancel);
        job = co_await std::move(again);
        ownerGone();
      }
      // Still running here means that the loop ended on a cancel. If the last read found the job
      // ended, its real outcome is reported even though a cancel was pressed.
      if (job.status == rules::STATION_RUNNING) {
        finished = rules::stationCancelled();
      } else {
        report(rules::stationJobProgress(job, queueSize, host_.nowMs()));
        finished = rules::stationJobResult(job);
      }
    }
  } catch (const std::exception& error) {
    // The handler can be reached with the publisher gone, hence the test of self before the flag;
    // the ownerGone that follows then leaves.
    finished = rules::stationRequestFailure(error.what(), self && cancelRequested_);
  }
  ownerGone();
  logLine(finished->log);

  if (created) {
    // The outcome is settled, so a cancel pressed during the reload must find no job to send a
    // request for.
    job_.reset();
    std::optional<QString> syncError;
    try {
      auto syncing = host_.syncAfterStationPublish();
      co_await std::move(syncing);
    } catch (const std::exception& error) {
      syncError = QString::fromUtf8(error.what());
    }
    ownerGone();
    // A failed reload is only logged: the result of the job stands.
    if (syncError) log_.append("Cambia tags: sync post-job fallita: " + *syncError, service::LogLevel::error);
  }
  co_return finished->result;
}

void StationPublisher::cancelStationPublish() {
  if (!running_ || cancelRequested_) return;
  cancelRequested_ = true;
  // Without a job yet the flag is enough, since runJob sends the request itself when the id
  // arrives.
  if (job_) tasks_.start(sendCancel(job_->first, job_->second), QStringLiteral("Cambia tags: annullamento"));
}

// The ids are taken by value because job_ may be reset while the request is under way.
QCoro::Task<void> StationPublisher::sendCancel(QString storeId, QString jobId) {
  try {
    auto cancelling = service::apiCancelStationJob(api_, storeId, jobId, &tasks_.cancellation());
    co_await std::move(cancelling);
  } catch (const std::exception&) {
    // The job ends anyway, or the next read tells how it went.
  }
}

// ---- the open store as the host --------------------------------------------------------------

QString ProviderStationHost::storeId() const { return provider_.storeId(); }

lumaro::store::StoreMeta ProviderStationHost::storeMeta() const { return provider_.storeMeta(); }

std::size_t ProviderStationHost::queueSize() const {
  const auto& snapshot = provider_.snapshot();
  return snapshot && snapshot->enqueuedPrices ? snapshot->enqueuedPrices->size() : 0;
}

std::int64_t ProviderStationHost::nowMs() const { return provider_.nowMs(); }

QCoro::Task<void> ProviderStationHost::flushSave() { return provider_.flushSave(); }

QCoro::Task<void> ProviderStationHost::syncAfterStationPublish() { return provider_.resyncWithService(); }

}  // namespace lumaro::app::workspace
