// The account and session: who is signed in, their stores and Hub figures,
// which store is open (mirrored in the window's address path). The root of
// everything the user sees after start-up. Leaving a store without losing
// unsaved work is the store's leave flow; the account only records it.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "app/account/account_view.h"
#include "app/service/api_client.h"
#include "app/service/app_log.h"
#include "app/service/local_settings.h"
#include "app/service/owned_tasks.h"
#include "app/service/store_api.h"
#include "core/protocol/wire_records.h"

namespace lumaro::app::service {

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

class AccountState : public account::AccountView {
  Q_OBJECT

 public:
  // `startPath` is the window's address path at start ("/" when none).
  AccountState(ApiClient& api, LocalSettings& settings, AppLog& log, QString startPath, QObject* parent = nullptr);

  // ---- state ----
  bool bootstrapping() const override { return bootstrapping_; }
  QString restoreErrorText() const override { return restoreError_.value_or(QString()); }
  bool isAuthenticated() const override { return user_.has_value() && hasToken_; }
  bool signingIn() const override { return signingIn_; }
  QString errorText() const override { return error_.value_or(QString()); }
  const std::optional<protocol::UserProfile>& user() const override { return user_; }
  const std::vector<protocol::StoreSummary>& stores() const override { return stores_; }
  const protocol::HubStats& hubStats() const override { return hubStats_; }
  QString storeSessionIdText() const override { return storeSessionId_.value_or(QString()); }
  bool isStoreClosing() const override { return isStoreClosing_; }
  const std::optional<QString>& storeSessionId() const { return storeSessionId_; }
  QString storeName() const { return storeName_; }
  QString storePlan() const { return storePlan_; }
  const std::optional<QString>& error() const { return error_; }
  QString path() const { return path_; }
  std::uint64_t sessionEpoch() const { return epoch_; }

  // ---- account operations ----
  // Reads the saved session at start; the window shows "Accesso in corso…" until it ends.
  void startRestoringSession();
  // Only a service that refuses the stored token (401, 403) signs the user
  // out. Any other failure keeps the token and `bootstrapping`, and sets
  // the restore error, which the loading card shows with "Riprova".
  QCoro::Task<void> restoreSession();
  void retrySessionRestore() override;
  QCoro::Task<void> signIn(QString username, QString password);
  void submitSignIn(const QString& username, const QString& password) override;
  QCoro::Task<void> signUp(QString password, QString name, QString phone, QString storeName);
  QCoro::Task<void> signOut();
  QCoro::Task<void> deleteAccount(QByteArray body);
  QCoro::Task<void> changePassword(QString currentPassword, QString newPassword);
  // Shows the change at once; the service's answer replaces it later. Fails
  // with "Non autenticato" when nobody is signed in; a failed request is not
  // reported.
  QCoro::Task<void> updateProfile(ProfileUpdate patch);
  // Sends the store's profile and merges the answer into its entry of the
  // store list (the account's role there and the counts stay). Fails with
  // the service's error; the list is then unchanged.
  QCoro::Task<void> saveStoreProfile(QString storeId, StoreProfilePatch patch);
  QCoro::Task<std::vector<protocol::StoreSummary>> refreshStores();
  void setStores(std::vector<protocol::StoreSummary> stores);
  QCoro::Task<bool> hasApiSession();

  // ---- the open store ----
  void enterStore(const QString& storeId) override;
  // Asks the open store's leave flow to run (it saves first).
  void requestExit() override { emit leaveStoreRequested(); }
  // Leaves at once: the leave flow calls it once the store is saved, or
  // with `discard` once the user chose to lose what is unsaved. Then
  // refreshes the Hub's figures.
  QCoro::Task<void> exitStore(bool discard = false);
  void setStoreDisplay(const QString& storeName, const QString& storePlan);
  void markStoreClosing() { setStoreClosing(true); }
  void clearStoreClosing() { setStoreClosing(false); }

 signals:
  void storeDisplayChanged();
  void pathChanged();
  void leaveStoreRequested();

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
  void setRestoreError(std::optional<QString> error);
  void setStoreClosing(bool closing);
  void setHubStats(protocol::HubStats stats);
  void setPath(const QString& path);
  void syncUrl(const std::optional<QString>& storeId);
  void writeLastStore(const QString& storeId);
  void clearSession();
  void clearStoreCache(const QStringList& storeIds);
  QCoro::Task<void> clearLocalAuthData(QStringList storeIds = {});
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
  std::optional<QString> restoreError_;
  bool hasToken_ = false;
  bool isStoreClosing_ = false;
  std::uint64_t epoch_ = 0;
  OwnedTasks tasks_{log_};
};

}  // namespace lumaro::app::service
