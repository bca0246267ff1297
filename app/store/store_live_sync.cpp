/*
 * Holds an event stream in a coroutine and turns its events into host reloads, log lines and
 * notices. Each event passes through handleEvent(), which drops those of other stores and sends
 * the rest down an integration path or a remote path. Both paths share syncing_, so only one of
 * their reloads runs at a time. The object may be destroyed while a coroutine is suspended, so
 * after a wait they check a QPointer to it before touching members again.
 */
#include "app/store/store_live_sync.h"

#include <QPointer>
#include <exception>
#include <qcoro/qcorotimer.h>

#include "app/service/store_event_stream.h"
#include "core/store/live_sync_rules.h"
#include "core/store/store_ops.h"
#include "app/service/text_conversion.h"

namespace lumaro::app::store {
namespace {

constexpr char INTEGRATION_ACTOR[] = "integration";

bool isInvalidSnapshot(const std::exception& error) { return error.what() == lumaro::store::INVALID_SNAPSHOT_MESSAGE; }

QString failureText(const std::exception& error) {
  const QString text = QString::fromUtf8(error.what());
  return text.isEmpty() ? QStringLiteral("errore") : text;
}

// Waits `ms` or until the token fires, whichever comes first.
QCoro::Task<void> waitOrCancel(int ms, const service::CancelToken& cancel) {
  QTimer timer;
  timer.setSingleShot(true);
  // Cancelling restarts the same timer at 0 ms, so both ways out end in the one timeout that is
  // awaited below. With the timer as context, the connection ends when the timer does.
  QObject::connect(&cancel, &service::CancelToken::cancelRequested, &timer, [&timer] { timer.start(0); });
  timer.start(ms);
  co_await timer;
}

}  // namespace

StoreLiveSync::StoreLiveSync(LiveSyncHost& host, service::ApiClient& api, QNetworkAccessManager& network,
                             service::AppLog& log, QString storeId, QString userId, QObject* parent)
    : QObject(parent),
      host_(host),
      api_(api),
      network_(network),
      log_(log),
      storeId_(std::move(storeId)),
      userId_(std::move(userId)),
      clientId_(api.clientId().toStdString()),
      tasks_(log) {
  noticeTimer_.setSingleShot(true);
  noticeTimer_.setInterval(NOTICE_MS);
  connect(&noticeTimer_, &QTimer::timeout, this, &StoreLiveSync::dismissNotice);
}

// Cancels the token while the members still exist, so the loop and its request are told to end
// first.
StoreLiveSync::~StoreLiveSync() { stop(); }

void StoreLiveSync::start() {
  // cancel_ doubles as the running flag, so a second start() does nothing. Without a store or user
  // id no token is made and isRunning() stays false.
  if (cancel_ || storeId_.isEmpty() || userId_.isEmpty()) return;
  cancel_ = std::make_shared<service::CancelToken>();
  tasks_.start(holdStream(cancel_), QStringLiteral("Canale live"));
}

void StoreLiveSync::stop() {
  if (!cancel_) return;
  cancel_->cancel();
  // The old loop keeps its cancelled token, and a later start() makes a new one, so it cannot
  // revive that loop.
  cancel_.reset();
}

// The loop owns its token, so a stopped or destroyed sync leaves it valid for
// the request that is still winding down.
QCoro::Task<void> StoreLiveSync::holdStream(std::shared_ptr<service::CancelToken> cancel) {
  QPointer<StoreLiveSync> self(this);
  // Failures in a row, from which the wait is worked out. Only an orderly close resets it: a
  // stream that opens and then breaks still counts as one more failure.
  int failures = 0;
  bool everConnected = false;
  while (!cancel->isCancelled()) {
    bool failed = false;
    try {
      auto stream = service::openStoreEvents(
          api_, network_, storeId_, lumaro::store::isStoreLiveKind,
          [this](const protocol::StoreLiveEvent& event) { handleEvent(event); }, *cancel,
          [this, &everConnected] {
            // The first opening emits connected() alone; later ones emit reconnected() and then
            // connected().
            if (everConnected) emit reconnected();
            everConnected = true;
            emit connected();
          });
      co_await std::move(stream);
    } catch (const std::exception&) {
      failed = true;
    }
    // Checked whether the stream returned or threw, so a stop() ends the loop here without logging
    // a reconnection.
    if (cancel->isCancelled() || !self) co_return;
    if (!failed) {
      failures = 0;  // the service closed the stream in order: open it again at once
      continue;
    }
    // Logged for the first failure of a run only, so a long outage gives one line and not one per
    // attempt.
    if (failures == 0) log_.append(QStringLiteral("Canale live: riconnessione…"), service::LogLevel::info);
    const auto delay = static_cast<int>(lumaro::store::reconnectDelayMs(failures));
    ++failures;
    auto waiting = waitOrCancel(delay, *cancel);
    co_await std::move(waiting);
    // A wait cut short by cancelling ends at the loop condition; this check covers the object
    // itself, whose members the next round uses.
    if (!self) co_return;
  }
}

void StoreLiveSync::handleEvent(const protocol::StoreLiveEvent& event) {
  if (toQString(event.storeId) != storeId_) return;
  const bool fromIntegration =
      event.actorUserId == INTEGRATION_ACTOR || lumaro::store::hasIntegrationPricesPending(event.kinds);
  // Tested before the own-write and revision checks, because the integration path refreshes the
  // price review even for events that those checks would drop.
  if (fromIntegration) {
    tasks_.start(handleIntegrationEvent(event), QStringLiteral("Sync integrazione fallito"));
    return;
  }
  if (isOwnWrite(event)) return;
  if (!lumaro::store::isRemoteRevisionNewer(event.revision, host_.knownRevision())) return;
  // An event that arrives during a reload is not queued.
  if (syncing_) return;
  tasks_.start(handleRemoteEvent(event), QStringLiteral("Sync remoto fallito"));
}

// The event is taken by value: the caller's reference need not outlive the first suspension, and
// the event is read again after it.
QCoro::Task<void> StoreLiveSync::handleIntegrationEvent(protocol::StoreLiveEvent event) {
  QPointer<StoreLiveSync> self(this);
  const bool ownOrKnown = isOwnWrite(event) ||
                          !lumaro::store::isRemoteRevisionNewer(event.revision, host_.knownRevision());
  // Here only the price review needs refreshing. This branch neither tests nor sets syncing_, so
  // it can run beside a reload.
  if (lumaro::store::hasIntegrationPricesPending(event.kinds) || ownOrKnown) {
    auto refreshing = host_.refreshPriceReview();
    co_await std::move(refreshing);
    co_return;
  }
  if (syncing_) co_return;
  // Set with no suspension since the check above, so no second event can slip in between.
  syncing_ = true;
  const QString revision = toQString(event.revision);
  // Unsaved edits keep the local copy as it is; the price review is still refreshed below.
  if (host_.hasUnsavedEdits()) {
    log_.append("Negozio aggiornato da integrazione (rev " + revision + "); modifiche locali non salvate",
                service::LogLevel::info);
  } else {
    try {
      auto reloading = host_.reloadFromService();
      const auto reloaded = co_await std::move(reloading);
      if (!self) co_return;
      // Logs the revision really loaded, which can differ from the event's: an event for 7 whose
      // reload returns 9 logs 9. The event's own is used when the reload gives none.
      log_.append("Sync integrazione rev " + toQString(reloaded.revision.value_or(event.revision)),
                  service::LogLevel::ok);
    } catch (const std::exception& error) {
      // A failed reload is only logged; the price review refresh still follows.
      if (!self) co_return;
      log_.append(isInvalidSnapshot(error) ? QStringLiteral("Sync integrazione: snapshot non valido")
                                           : "Sync integrazione fallito: " + failureText(error),
                  service::LogLevel::error);
    }
  }
  auto refreshing = host_.refreshPriceReview();
  co_await std::move(refreshing);
  if (self) syncing_ = false;
}

QCoro::Task<void> StoreLiveSync::handleRemoteEvent(protocol::StoreLiveEvent event) {
  QPointer<StoreLiveSync> self(this);
  syncing_ = true;
  const QString revision = toQString(event.revision);
  if (host_.hasUnsavedEdits()) {
    log_.append(
        "Negozio aggiornato da un altro dispositivo (rev " + revision + "); modifiche locali non salvate",
        service::LogLevel::info);
    showNotice(QStringLiteral("Negozio aggiornato da un altro dispositivo. Salva o scarta le modifiche locali."));
    // This path returns early, so it must release the flag itself, or later events would be
    // ignored.
    syncing_ = false;
    co_return;
  }
  try {
    auto reloading = host_.reloadFromService();
    const auto reloaded = co_await std::move(reloading);
    if (!self) co_return;
    // The text is built from the snapshot just loaded, so it has to wait for the reload.
    showNotice(toQString(lumaro::store::toastMessageFor(event, reloaded.snapshot)));
    log_.append("Sync remoto rev " + toQString(reloaded.revision.value_or(event.revision)),
                service::LogLevel::ok);
  } catch (const std::exception& error) {
    // A failure goes to the log only and leaves the present notice as it was.
    if (!self) co_return;
    log_.append(isInvalidSnapshot(error) ? QStringLiteral("Sync remoto: snapshot non valido")
                                         : "Sync remoto fallito: " + failureText(error),
                service::LogLevel::error);
  }
  syncing_ = false;
}

bool StoreLiveSync::isOwnWrite(const protocol::StoreLiveEvent& event) const {
  // An event without a client id counts as someone else's, even if this program's own id were
  // empty too.
  return !event.actorClientId.empty() && event.actorClientId == clientId_;
}

void StoreLiveSync::showNotice(const QString& text) {
  // Restarted even for the same text: a notice shown at 0 s and repeated at 4 s stays until 10 s,
  // without a second noticeChanged.
  noticeTimer_.start();
  if (notice_ == text) return;
  notice_ = text;
  emit noticeChanged();
}

void StoreLiveSync::dismissNotice() {
  noticeTimer_.stop();
  if (notice_.isEmpty()) return;
  notice_.clear();
  emit noticeChanged();
}

}  // namespace lumaro::app::store
