/*
 * Holds who is signed in, which stores they have, which store is open and the matching address
 * path, and tells the views of changes through signals. Sign-in and restore both fetch the account
 * and pass it to applySession, which picks the store to open; signing out empties the same fields.
 * Requests run as coroutines, so state can change while one waits: epoch_ is raised by every
 * sign-in that gets a token and by every sign-out, and code that waited compares it before
 * applying an answer. The setters are the way to change shown state, since they emit the signals.
 */
#include "app/service/account_state.h"

#include <algorithm>
#include <exception>

#include "app/service/account_api.h"
#include "app/service/logging.h"
#include "core/protocol/account_rules.h"
#include "core/protocol/api_error.h"
#include "core/protocol/user_error.h"
#include "app/service/text_conversion.h"

namespace lumaro::app::service {
namespace {

// Blank messages and exceptions not derived from std::exception give the fallback, so the user is
// never shown an empty error.
QString messageOf(const std::exception_ptr& failure, const QString& fallback) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    const auto message = QString::fromUtf8(error.what());
    return message.trimmed().isEmpty() ? fallback : message;
  } catch (...) {
    return fallback;
  }
}

// The HTTP status of a failed call; 0 when no answer was received.
int statusOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const protocol::ApiError& error) {
    return error.status();
  } catch (...) {
    return 0;
  }
}

QStringList toQStringList(const std::vector<std::string>& ids) {
  QStringList list;
  for (const auto& id : ids) list.append(toQString(id));
  return list;
}

}  // namespace

AccountState::AccountState(ApiClient& api, LocalSettings& settings, AppLog& log, QString startPath, QObject* parent)
    : AccountView(parent), api_(api), settings_(settings), log_(log), path_(std::move(startPath)) {}

// ---- setters -----------------------------------------------------------------------------

void AccountState::setUser(std::optional<protocol::UserProfile> user) {
  // Authentication is compared before and after the change, so its signal is emitted only when the
  // result flips; replacing one profile with another emits userChanged alone. setHasToken works
  // the same way.
  const bool wasAuthenticated = isAuthenticated();
  user_ = std::move(user);
  emit userChanged();
  if (wasAuthenticated != isAuthenticated()) emit authenticationChanged();
}

void AccountState::setHasToken(bool hasToken) {
  const bool wasAuthenticated = isAuthenticated();
  hasToken_ = hasToken;
  if (wasAuthenticated != isAuthenticated()) emit authenticationChanged();
}

void AccountState::setStoreSession(std::optional<QString> storeId) {
  // Entering the store that is already open emits nothing.
  if (storeSessionId_ == storeId) return;
  storeSessionId_ = std::move(storeId);
  emit storeSessionChanged();
}

void AccountState::setSigningIn(bool signingIn) {
  if (signingIn_ == signingIn) return;
  signingIn_ = signingIn;
  emit signingInChanged();
}

void AccountState::setError(std::optional<QString> error) {
  if (error_ == error) return;
  error_ = std::move(error);
  emit errorChanged();
}

void AccountState::setBootstrapping(bool bootstrapping) {
  if (bootstrapping_ == bootstrapping) return;
  bootstrapping_ = bootstrapping;
  emit bootstrappingChanged();
}

void AccountState::setRestoreError(std::optional<QString> error) {
  if (restoreError_ == error) return;
  restoreError_ = std::move(error);
  emit restoreErrorChanged();
}

void AccountState::setStoreClosing(bool closing) {
  if (isStoreClosing_ == closing) return;
  isStoreClosing_ = closing;
  emit storeClosingChanged();
}

void AccountState::setHubStats(protocol::HubStats stats) {
  // Emitted without comparing, as in setStores and setUser, so each refresh makes listeners read
  // again even when the data is equal.
  hubStats_ = std::move(stats);
  emit hubStatsChanged();
}

void AccountState::setPath(const QString& path) {
  if (path_ == path) return;
  path_ = path;
  emit pathChanged();
}

void AccountState::setStores(std::vector<protocol::StoreSummary> stores) {
  stores_ = std::move(stores);
  emit storesChanged();
}

void AccountState::setStoreDisplay(const QString& storeName, const QString& storePlan) {
  if (storeName_ == storeName && storePlan_ == storePlan) return;
  storeName_ = storeName;
  storePlan_ = storePlan;
  emit storeDisplayChanged();
}

// ---- address path, local keys, log --------------------------------------------------------

void AccountState::syncUrl(const std::optional<QString>& storeId) {
  // The core rule works on std::string, so the optional id is converted first; no id gives the
  // path for no open store.
  const auto id = storeId ? std::optional<std::string>(storeId->toStdString()) : std::nullopt;
  setPath(toQString(protocol::pathForStore(id)));
}

void AccountState::writeLastStore(const QString& storeId) { settings_.setValue(LAST_STORE_KEY, storeId); }

void AccountState::clearSession() {
  for (const char* key : LEGACY_SESSION_KEYS) settings_.remove(key);
}

void AccountState::clearStoreCache(const QStringList& storeIds) {
  for (const auto& id : storeIds) settings_.remove(STORE_CACHE_PREFIX + id);
}

// The flag and local keys are cleared before the first wait, so the views see the signed-out state
// at once, while removing the stored token may take longer. Without store ids no store cache is
// removed.
QCoro::Task<void> AccountState::clearLocalAuthData(QStringList storeIds) {
  setHasToken(false);
  clearSession();
  clearStoreCache(storeIds);
  const std::optional<QString> noToken;
  auto removing = api_.tokens().setApiToken(noToken);
  co_await std::move(removing);
}

QCoro::Task<bool> AccountState::hasApiSession() {
  auto reading = api_.tokens().getApiToken();
  const auto token = co_await std::move(reading);
  // An empty stored token counts as no session.
  co_return token.has_value() && !token->isEmpty();
}

// ---- sessions ----------------------------------------------------------------------------

void AccountState::applySession(protocol::UserProfile user, std::vector<protocol::StoreSummary> stores,
                                protocol::HubStats hubStats, RequestedStore requested) {
  // Worked out before user and stores are moved into the setters below; afterwards both would be
  // in a moved-from state.
  const auto allowed = protocol::allowedStoreIds(user, stores);
  const auto isAllowed = [&allowed](const QString& id) {
    const auto text = id.toStdString();
    return std::find(allowed.begin(), allowed.end(), text) != allowed.end();
  };
  // Reads path_, so it has to run before syncUrl replaces the path with that of the chosen store.
  const auto fromPath = [&]() -> std::optional<QString> {
    const auto id = protocol::resolveInitialSession(path_.toStdString(), allowed);
    return id ? std::optional<QString>(toQString(*id)) : std::nullopt;
  };

  setUser(std::move(user));
  setStores(std::move(stores));
  setHubStats(std::move(hubStats));

  std::optional<QString> open;
  // An explicit none opens nothing, whatever the path says. A requested store opens if it is
  // allowed; otherwise the path decides, as when nothing was requested. With A and B allowed, a
  // request for C and a path that resolves to B, B opens.
  switch (requested.kind) {
    case RequestedStore::Kind::notGiven: open = fromPath(); break;
    case RequestedStore::Kind::none: break;
    case RequestedStore::Kind::store: open = isAllowed(requested.id) ? std::optional(requested.id) : fromPath(); break;
  }
  // The session is set after the user and stores, so listeners to storeSessionChanged already find
  // the new account's data.
  setStoreSession(open);
  syncUrl(open);
  // With no store open, the last remembered store is left as it was.
  if (open) writeLastStore(*open);
}

// Empties only what came from the account. The token, error, path and store display are left to
// the caller, as signOut shows.
void AccountState::clearAccount() {
  setUser(std::nullopt);
  setStores({});
  setHubStats({});
  setStoreSession(std::nullopt);
}

QCoro::Task<void> AccountState::restoreSession() {
  auto checking = hasApiSession();
  const bool hasToken = co_await std::move(checking);
  if (!hasToken) {
    setBootstrapping(false);
    co_return;
  }
  setHasToken(true);
  setRestoreError(std::nullopt);
  // Remembered before the wait. If it was 4 and a sign-out makes it 5 meanwhile, the comparisons
  // below fail and the late answer is dropped.
  const auto epoch = epoch_;
  std::optional<MeAnswer> me;
  // The failure is carried out of the handler because co_await is not allowed inside a catch
  // block, and clearing the token has to wait.
  std::exception_ptr failure;
  try {
    auto fetching = apiGetMe(api_);
    me = co_await std::move(fetching);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && epoch == epoch_) {
    const auto message = messageOf(failure, "Accesso non riuscito");
    qCInfo(lcService) << "session restore failed:" << message;
    if (!protocol::refusesStoredToken(statusOf(failure))) {
      // The token may well be good: a blip at start must not sign the user out.
      setRestoreError(message);
      // Returning here keeps bootstrapping_ true with restoreError_ set, the exact state
      // retrySessionRestore asks for.
      co_return;
    }
    // The server refused the token itself, so trying again with it is pointless; it is removed and
    // the user starts signed out.
    auto clearing = clearLocalAuthData();
    co_await std::move(clearing);
    clearAccount();
  } else if (!failure && epoch == epoch_) {
    applySession(std::move(me->user), std::move(me->stores), me->hubStats, {});
    if (me->store) setStoreDisplay(me->store->storeName, me->store->storePlan);
  }
  setBootstrapping(false);
}

void AccountState::retrySessionRestore() {
  // Both conditions hold only after a restore stopped on an error. Clearing the error below makes
  // a second press do nothing while the first retry is running.
  if (!bootstrapping_ || !restoreError_) return;
  setRestoreError(std::nullopt);
  tasks_.start(restoreSession(), QStringLiteral("Ripristino della sessione non riuscito"));
}

QCoro::Task<void> AccountState::signInWith(std::function<QCoro::Task<protocol::UserProfile>()> call,
                                           bool registering) {
  // Shared by sign-in and registration; call does the request and stores the token. It is taken by
  // value so that the function and its captures live in the coroutine's frame across the waits.
  setSigningIn(true);
  setError(std::nullopt);
  std::optional<std::uint64_t> tokenEpoch;  // set once the call has stored its token
  std::exception_ptr failure;
  try {
    auto signingIn = call();
    auto user = co_await std::move(signingIn);
    // Raised as soon as there is a new token, so answers still on their way for the earlier
    // session are ignored.
    tokenEpoch = ++epoch_;
    setHasToken(true);
    const auto epoch = epoch_;
    std::optional<MeAnswer> me;
    std::exception_ptr meFailure;
    // Caught separately because a failed account fetch does not have to fail a registration: the
    // profile from its own answer is enough.
    try {
      auto fetching = apiGetMe(api_);
      me = co_await std::move(fetching);
    } catch (...) {
      meFailure = std::current_exception();
    }
    // If a sign-out came in between, neither the answer nor its error is used and the call ends
    // quietly.
    if (epoch == epoch_) {
      if (me) {
        applySession(std::move(me->user), std::move(me->stores), me->hubStats, {});
        if (me->store) setStoreDisplay(me->store->storeName, me->store->storePlan);
      } else if (registering) {
        // A new registration without fetched data opens with no stores and ignores the path, which
        // could name a store of an earlier account.
        applySession(std::move(user), {}, {}, {RequestedStore::Kind::none, {}});
      } else {
        std::rethrow_exception(meFailure);
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // A sign-in that ends without a session leaves no token behind, or the
    // next start would restore into an account the user never saw open.
    if (tokenEpoch == epoch_) {
      auto clearing = clearLocalAuthData();
      co_await std::move(clearing);
    }
    // The error is set before signing-in ends, so a view reacting to signingInChanged already
    // finds it.
    setError(messageOf(failure, registering ? "Registrazione non riuscita" : "Accesso non riuscito"));
    setSigningIn(false);
    std::rethrow_exception(failure);
  }
  setSigningIn(false);
}

QCoro::Task<void> AccountState::signIn(QString username, QString password) {
  // The texts are captured by copy, since signInWith calls this later through its own
  // std::function.
  auto call = [this, username, password]() { return apiLogin(api_, username, password); };
  auto signingIn = signInWith(call, false);
  co_await std::move(signingIn);
}

QCoro::Task<void> AccountState::signUp(QString password, QString name, QString phone, QString storeName) {
  auto call = [this, password, name, phone, storeName]() { return apiRegister(api_, password, name, phone, storeName); };
  auto registering = signInWith(call, true);
  co_await std::move(registering);
}

QCoro::Task<void> AccountState::signOut() {
  // Raised first, so that requests already waiting cannot bring the account back.
  ++epoch_;
  // Read before clearAccount drops the user, since the ids name the store caches to remove.
  const auto storeIds = user_ ? toQStringList(user_->storeIds) : QStringList();
  clearAccount();
  setError(std::nullopt);
  setStoreDisplay({}, {});
  syncUrl(std::nullopt);
  auto clearing = clearLocalAuthData(storeIds);
  co_await std::move(clearing);
}

QCoro::Task<void> AccountState::deleteAccount(QByteArray body) {
  auto deleting = apiDeleteMe(api_, body);
  // If the deletion throws, the sign-out below is not reached and the user stays signed in.
  co_await std::move(deleting);
  auto signingOut = signOut();
  co_await std::move(signingOut);
  // Set after signing out, because signOut writes the path for no open store.
  setPath(protocol::LOGIN_PATH);
}

QCoro::Task<void> AccountState::changePassword(QString currentPassword, QString newPassword) {
  auto changing = apiChangePassword(api_, currentPassword, newPassword);
  co_await std::move(changing);
  setHasToken(true);
}

QCoro::Task<void> AccountState::updateProfile(ProfileUpdate patch) {
  if (!user_) throw protocol::UserError("Non autenticato");
  // Remembered here because the answer is awaited twice further down.
  const auto epoch = epoch_;
  auto shown = *user_;
  const auto trimmedName = patch.name.trimmed();
  // A name of blanks only keeps the current one.
  if (!trimmedName.isEmpty()) shown.name = trimmedName.toStdString();
  // The nested optional has three cases: outer unset leaves the field alone, outer set with
  // nothing inside clears it, and a text replaces it.
  const auto apply = [](std::optional<std::string>& field, const std::optional<std::optional<QString>>& value) {
    if (!value) return;
    field = *value ? std::optional<std::string>((*value)->toStdString()) : std::nullopt;
  };
  apply(shown.avatarUrl, patch.avatarUrl);
  apply(shown.companyName, patch.companyName);
  // Shown before the server answers, so the edit appears at once.
  setUser(shown);

  ProfilePatch request{toQString(shown.name), std::nullopt};
  if (patch.avatarUrl && *patch.avatarUrl) request.avatarUrl = **patch.avatarUrl;
  std::optional<protocol::UserProfile> answered;
  try {
    auto updating = apiUpdateMe(api_, request);
    answered = co_await std::move(updating);
  } catch (const std::exception& error) {
    qCInfo(lcService) << "profile update failed:" << error.what();
  }
  if (!answered || epoch != epoch_) co_return;
  auto checking = hasApiSession();
  const bool stillSignedIn = co_await std::move(checking);
  // Compared again because reading the token was another wait in which a sign-out could have
  // happened.
  if (stillSignedIn && epoch == epoch_) setUser(std::move(*answered));
}

QCoro::Task<void> AccountState::saveStoreProfile(QString storeId, StoreProfilePatch patch) {
  const auto epoch = epoch_;
  auto saving = apiPatchStoreProfile(api_, std::move(storeId), std::move(patch));
  const auto profile = co_await std::move(saving);
  // The saved profile is merged into the list as it is now, not as it was before the wait, so a
  // refresh in between is kept.
  if (epoch == epoch_) setStores(protocol::withStoreProfile(stores_, profile));
}

QCoro::Task<std::vector<protocol::StoreSummary>> AccountState::refreshStores() {
  const auto epoch = epoch_;
  auto fetching = apiGetMe(api_);
  auto me = co_await std::move(fetching);
  // The caller gets the fetched stores in either case; only the shared state is protected from a
  // late answer.
  if (epoch == epoch_) {
    setUser(me.user);
    setStores(me.stores);
    setHubStats(me.hubStats);
  }
  co_return me.stores;
}

// ---- the open store ----------------------------------------------------------------------

void AccountState::enterStore(const QString& storeId) {
  // The id is not checked here; HubScreen::enterStore checks it before calling. Closing is reset
  // so that the flag of an earlier exit does not carry over to the new store.
  setStoreClosing(false);
  setStoreSession(storeId);
  syncUrl(storeId);
  writeLastStore(storeId);
}

QCoro::Task<void> AccountState::exitStore(bool discard) {
  if (discard) log_.append("Uscita forzata: modifiche non salvate scartate");
  // The store is left before the first wait, so the Hub returns without waiting for the network.
  // The discard flag affects nothing but the log line above.
  setStoreSession(std::nullopt);
  setStoreDisplay({}, {});
  setStoreClosing(false);
  syncUrl(std::nullopt);

  // The Hub's figures and list may have changed while the store was open.
  const auto epoch = epoch_;
  try {
    auto fetching = apiGetMe(api_);
    const auto me = co_await std::move(fetching);
    if (epoch == epoch_) {
      setHubStats(me.hubStats);
      // An answer without a store list keeps the one shown; taking its empty vector would make the
      // stores vanish from the Hub.
      if (me.storesPresent) setStores(me.stores);
    }
  } catch (const std::exception& error) {
    // The store has already been left, so a failed refresh is only logged and the Hub keeps its
    // earlier figures.
    qCInfo(lcService) << "refresh after leaving the store failed:" << error.what();
  }
}

void AccountState::startRestoringSession() {
  tasks_.start(restoreSession(), QStringLiteral("Ripristino della sessione non riuscito"));
}

void AccountState::submitSignIn(const QString& username, const QString& password) {
  // Ignores a second submit while one is running; signInWith sets the flag before its first wait.
  if (signingIn_) return;
  // A refused sign-in shows through `error`; only what escapes that is logged.
  auto quietly = [](AccountState* self, QString user, QString secret) -> QCoro::Task<void> {
    try {
      auto signing = self->signIn(std::move(user), std::move(secret));
      co_await std::move(signing);
    } catch (const std::exception&) {
    }
  };
  // The lambda captures nothing because its closure is gone when this method returns, while the
  // coroutine may still wait. What it needs is passed as parameters, which are kept in the
  // coroutine's frame.
  tasks_.start(quietly(this, username, password), QStringLiteral("Accesso non riuscito"));
}

}  // namespace lumaro::app::service
