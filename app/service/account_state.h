// The account and session: who is signed in, their stores and Hub figures,
// which store is open (mirrored in the window's address path), and leaving a
// store without losing unsaved work. The root of everything the user sees
// after start-up.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "app/service/api_client.h"
#include "app/service/app_log.h"
#include "app/service/local_settings.h"
#include "core/protocol/wire_records.h"

namespace lumaro::service {

inline constexpr char LAST_STORE_KEY[] = "lumaro.lastStore";
inline constexpr char STORE_CACHE_PREFIX[] = "lumaro.store.";
// Left by earlier versions; removed with the token.
inline constexpr const char* LEGACY_SESSION_KEYS[] = {"lumaro.session", "lumaro.registry", "lumaro.registry.version"};

struct ProfileUpdate {
  QString name;
  // Absent: keep the shown value; a null inner value removes it.
  std::optional<std::optional<QString>> avatarUrl;
  std::optional<std::optional<QString>> companyName;
};

class AccountState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The account state is made by the program at start-up")
  Q_PROPERTY(QVariantMap user READ userMap NOTIFY userChanged)
  Q_PROPERTY(QString userAvatar READ userAvatar NOTIFY userChanged)
  Q_PROPERTY(QString userFirstName READ userFirstName NOTIFY userChanged)
  Q_PROPERTY(bool isOwner READ isOwner NOTIFY userChanged)
  Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY authenticationChanged)
  Q_PROPERTY(QVariantList stores READ storesList NOTIFY storesChanged)
  Q_PROPERTY(QVariantMap hubStats READ hubStatsMap NOTIFY hubStatsChanged)
  Q_PROPERTY(QString storeSessionId READ storeSessionIdText NOTIFY storeSessionChanged)
  Q_PROPERTY(QString storeName READ storeName NOTIFY storeDisplayChanged)
  Q_PROPERTY(QString storePlan READ storePlan NOTIFY storeDisplayChanged)
  Q_PROPERTY(bool signingIn READ signingIn NOTIFY signingInChanged)
  Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
  Q_PROPERTY(bool bootstrapping READ bootstrapping NOTIFY bootstrappingChanged)
  Q_PROPERTY(bool isStoreClosing READ isStoreClosing NOTIFY storeClosingChanged)
  Q_PROPERTY(QString path READ path NOTIFY pathChanged)

 public:
  using AsyncRoutine = std::function<QCoro::Task<void>()>;

  // `startPath` is the window's address path at start ("/" when none).
  AccountState(ApiClient& api, LocalSettings& settings, AppLog& log, QString startPath, QObject* parent = nullptr);

  // ---- state ----
  const std::optional<protocol::UserProfile>& user() const { return user_; }
  const std::vector<protocol::StoreSummary>& stores() const { return stores_; }
  const protocol::HubStats& hubStats() const { return hubStats_; }
  const std::optional<QString>& storeSessionId() const { return storeSessionId_; }
  QString storeName() const { return storeName_; }
  QString storePlan() const { return storePlan_; }
  bool signingIn() const { return signingIn_; }
  const std::optional<QString>& error() const { return error_; }
  bool bootstrapping() const { return bootstrapping_; }
  bool isAuthenticated() const { return user_.has_value() && hasToken_; }
  bool isOwner() const { return user_ && user_->isOwner(); }
  bool isStoreClosing() const { return isStoreClosing_; }
  QString path() const { return path_; }
  std::uint64_t sessionEpoch() const { return epoch_; }
  AppLog& appLog() { return log_; }

  QVariantMap userMap() const;
  QString userAvatar() const;
  // The first word of the user's name.
  QString userFirstName() const;
  QVariantList storesList() const;
  QVariantMap hubStatsMap() const;
  QString storeSessionIdText() const { return storeSessionId_.value_or(QString()); }
  QString errorText() const { return error_.value_or(QString()); }

  // ---- account operations ----
  QCoro::Task<void> restoreSession();
  QCoro::Task<void> signIn(QString username, QString password);
  // The sign-in form's submit: a failure shows only through `error`.
  Q_INVOKABLE void submitSignIn(const QString& username, const QString& password);
  QCoro::Task<void> signUp(QString password, QString name, QString phone, QString storeName);
  QCoro::Task<void> signOut();
  QCoro::Task<void> deleteAccount(QByteArray body);
  QCoro::Task<void> changePassword(QString currentPassword, QString newPassword);
  // Shows the change at once; the service's answer replaces it later. Fails
  // with "Non autenticato" when nobody is signed in; a failed request is not
  // reported.
  QCoro::Task<void> updateProfile(ProfileUpdate patch);
  QCoro::Task<std::vector<protocol::StoreSummary>> refreshStores();
  void setStores(std::vector<protocol::StoreSummary> stores);

  // ---- the open store ----
  Q_INVOKABLE void enterStore(const QString& storeId);
  QCoro::Task<void> exitStore(bool discard = false);
  QCoro::Task<void> requestExitStore();
  // The workspace's "Torna al hub".
  Q_INVOKABLE void requestExit();
  // Leaves the store without saving what is unsaved (the user chose so).
  Q_INVOKABLE void leaveStoreDiscarding();
  // `owner` identifies the registration, so that an owner going away never
  // removes the routine a newer owner registered meanwhile.
  void registerStoreExitHandler(AsyncRoutine handler, const void* owner = nullptr) {
    storeExitHandler_ = {std::move(handler), owner};
  }
  void unregisterStoreExitHandler(const void* owner) { storeExitHandler_.dropIfOwnedBy(owner); }
  void registerFlushSave(AsyncRoutine flush, const void* owner = nullptr) { flushSave_ = {std::move(flush), owner}; }
  void unregisterFlushSave(const void* owner) { flushSave_.dropIfOwnedBy(owner); }
  QCoro::Task<void> flushPendingSave();
  Q_INVOKABLE void setStoreDisplay(const QString& storeName, const QString& storePlan);
  Q_INVOKABLE void markStoreClosing();
  Q_INVOKABLE void clearStoreClosing();

  // ---- utilities ----
  void clearSession();
  QCoro::Task<void> clearLocalAuthData(QStringList storeIds = {});
  void clearStoreCache(const QStringList& storeIds);
  QCoro::Task<bool> hasApiSession();
  Q_INVOKABLE void appendAppLog(const QString& text, const QString& level = QStringLiteral("info"));
  void redirectToLogin();
  void syncUrl(const std::optional<QString>& storeId);
  std::optional<QString> readStoreIdFromUrl() const;

 signals:
  void userChanged();
  void authenticationChanged();
  void storesChanged();
  void hubStatsChanged();
  void storeSessionChanged();
  void storeDisplayChanged();
  void signingInChanged();
  void errorChanged();
  void bootstrappingChanged();
  void storeClosingChanged();
  void pathChanged();

 private:
  struct RequestedStore {
    enum class Kind { notGiven, none, store } kind = Kind::notGiven;
    QString id;
  };

  void applySession(protocol::UserProfile user, std::vector<protocol::StoreSummary> stores,
                    protocol::HubStats hubStats, RequestedStore requested);
  void clearAccount();
  void setUser(std::optional<protocol::UserProfile> user);
  void setHasToken(bool hasToken);
  void setStoreSession(std::optional<QString> storeId);
  void setSigningIn(bool signingIn);
  void setError(std::optional<QString> error);
  void setBootstrapping(bool bootstrapping);
  void setStoreClosing(bool closing);
  void setHubStats(protocol::HubStats stats);
  void setPath(const QString& path);
  void writeLastStore(const QString& storeId);
  QCoro::Task<void> signInWith(std::function<QCoro::Task<protocol::UserProfile>()> call, bool registering);

  ApiClient& api_;
  LocalSettings& settings_;
  AppLog& log_;
  QString path_;

  std::optional<protocol::UserProfile> user_;
  std::vector<protocol::StoreSummary> stores_;
  protocol::HubStats hubStats_;
  std::optional<QString> storeSessionId_;
  QString storeName_;
  QString storePlan_;
  bool signingIn_ = false;
  std::optional<QString> error_;
  bool bootstrapping_ = true;
  bool hasToken_ = false;
  bool isStoreClosing_ = false;
  std::uint64_t epoch_ = 0;

  struct Registration {
    AsyncRoutine routine;
    const void* owner = nullptr;
    void dropIfOwnedBy(const void* by) {
      if (owner == by) *this = {};
    }
  };
  Registration storeExitHandler_;
  Registration flushSave_;
};

}  // namespace lumaro::service
