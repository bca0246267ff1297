// Keeps an open store in step with other operators: holds the store's event
// stream while the store is loaded, reconnects with a growing wait, reloads
// after another party's newer revision when nothing local is unsaved, and
// tells the user what changed with a short notice. Its own writes are told
// apart by the client id that this program sends with every request (the
// same account may be open on another device), not by the user id.
#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>

#include "app/service/api_client.h"
#include "app/service/app_log.h"
#include "app/service/cancel_token.h"
#include "app/service/owned_tasks.h"
#include "core/protocol/store_events.h"
#include "core/store/snapshot.h"

namespace lumaro::app::store {

// What the live synchronisation needs of the store data provider.
class LiveSyncHost {
 public:
  virtual ~LiveSyncHost() = default;
  virtual std::optional<std::string> knownRevision() const = 0;
  virtual bool hasUnsavedEdits() const = 0;
  // Replaces the local copy with the service's; returns the snapshot loaded
  // and its revision text. Fails like apiLoadStore.
  struct Reloaded {
    lumaro::store::StoreSnapshot snapshot;
    std::optional<std::string> revision;
  };
  virtual QCoro::Task<Reloaded> reloadFromService() = 0;
  virtual QCoro::Task<void> refreshPriceReview() = 0;
};

class StoreLiveSync : public QObject {
  Q_OBJECT
 public:
  static constexpr int NOTICE_MS = 6000;

  StoreLiveSync(LiveSyncHost& host, service::ApiClient& api, QNetworkAccessManager& network, service::AppLog& log,
                QString storeId, QString userId, QObject* parent = nullptr);
  ~StoreLiveSync() override;

  // Opens the stream and keeps it open until stop() or destruction.
  void start();
  void stop();
  bool isRunning() const { return cancel_ != nullptr; }

  const QString& notice() const { return notice_; }
  void dismissNotice();

  // Handles one event as if the stream had delivered it.
  void handleEvent(const protocol::StoreLiveEvent& event);

 signals:
  void noticeChanged();
  // The stream answered and is being read (again).
  void connected();
  // The stream answered again after it had been lost: events may have been
  // missed meanwhile.
  void reconnected();

 private:
  QCoro::Task<void> holdStream(std::shared_ptr<service::CancelToken> cancel);
  QCoro::Task<void> handleIntegrationEvent(protocol::StoreLiveEvent event);
  QCoro::Task<void> handleRemoteEvent(protocol::StoreLiveEvent event);
  bool isOwnWrite(const protocol::StoreLiveEvent& event) const;
  void showNotice(const QString& text);

  LiveSyncHost& host_;
  service::ApiClient& api_;
  QNetworkAccessManager& network_;
  service::AppLog& log_;
  QString storeId_;
  QString userId_;
  std::string clientId_;
  std::shared_ptr<service::CancelToken> cancel_;
  bool syncing_ = false;
  QString notice_;
  QTimer noticeTimer_;
  service::OwnedTasks tasks_;  // last: its tasks are let go before what they use
};

}  // namespace lumaro::app::store
