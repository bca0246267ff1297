// The account state over the scripted responder: restore, sign-in,
// registration, sign-out, profile, entering and leaving a store, the address
// path and the app log.
#include "app/service/account_state.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/service/text_conversion.h"
#include "core/protocol/api_error.h"
#include "core/protocol/api_messages.h"
#include "core/protocol/user_error.h"
#include "fake_secret_store.h"
#include "support/await_task.h"
#include "support/scripted_http_responder.h"
#include "support/stalled_server.h"
#include "support/wait_until.h"

namespace lumaro::app::service {
namespace {

using testing::awaitTask;
using testing::ScriptedAnswer;

// Drives AccountState over real local HTTP, with a scripted responder as the service, a fake
// secret store and a temporary ini file. A test scripts an answer for a path, builds a state with
// a start path, runs an operation and then checks the state, the stored token, the settings and
// often the number of requests. The token store, settings and log belong to the fixture, so a
// second state in the same test finds what the first one left. An answer stays in force for
// repeated requests until the path is scripted again.
constexpr char STORE_A[] = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr char STORE_B[] = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

// Builds a /api/me body with store A active and store B inactive. `extra` is pasted in just before
// the closing brace, so it has to begin with a comma, as in `,"store":{...}`; the empty default
// leaves the object as it is.
QByteArray meAnswer(const char* extra = "") {
  return QByteArray(R"({"user":{"id":"u1","username":"anna","name":"Anna","storeIds":[")") + STORE_A + "\",\"" +
         STORE_B + R"("]},"stores":[{"id":")" + STORE_A + R"(","name":"Centro","isActive":true},{"id":")" + STORE_B +
         R"(","name":"Chiuso","isActive":false}],"hubStats":{"syncCount":3})" + extra + "}";
}

// Members are built in the order they are declared, and the later ones hold references to the
// earlier: the token store needs the secrets and the log, the client needs the network, the
// responder's address and the token store, and the settings need the directory. Reordering them
// would hand out references to objects not yet built.
class AccountStateTest : public ::testing::Test {
 protected:
  testing::ScriptedHttpResponder responder;
  testing::FakeSecretStore secrets;
  AppLog log;
  // Notices from the token store go to the same app log the tests read, at error level.
  ApiTokenStore tokens{secrets, [this](const QString& notice) { log.append(notice, LogLevel::error); }};
  QNetworkAccessManager network;
  // The responder's address is known at run time; the suffix makes a request for the profile
  // arrive as "/api/me", the path the tests script.
  ApiClient api{network, QUrl(responder.baseUrl().toString() + "/api"), tokens};
  QTemporaryDir dir;
  // The ini file sits in a directory of its own per test, so no setting carries over from one test
  // to another. The directory is declared first and therefore removed after the settings object is
  // gone.
  QSettings qsettings{dir.filePath("settings.ini"), QSettings::IniFormat};
  QSettingsLocalSettings settings{qsettings};

  // The start path is the address the state opens with; restore and sign-in take the store to
  // reopen from it.
  std::unique_ptr<AccountState> stateAt(const QString& startPath) {
    return std::make_unique<AccountState>(api, settings, log, startPath);
  }
  // Writes the token straight into the fake store, as if an earlier run had left it there, so no
  // login request enters the count.
  void givenStoredToken() { secrets.secrets.insert(TOKEN_KEY, "tok-1"); }
  // Leaves two kinds of data behind: the session keys, which a sign-out removes, and a cached copy
  // of store A, which a refused restore must not touch.
  void givenLegacyKeys() {
    for (const char* key : LEGACY_SESSION_KEYS) settings.setValue(key, "old");
    settings.setValue(QString(STORE_CACHE_PREFIX) + STORE_A, "{}");
  }
  // A false result proves that the whole list is gone; a true one proves just that at least one
  // key survived.
  bool anyLegacyKeyLeft() {
    for (const char* key : LEGACY_SESSION_KEYS) {
      if (settings.value(key)) return true;
    }
    return false;
  }
};

// ---- session restore -----------------------------------------------------------------------

TEST_F(AccountStateTest, RestoreWithoutTokenEndsBootstrappingWithoutRequests) {
  auto state = stateAt("/");
  // The state is bootstrapping from construction on, before a restore is asked for.
  EXPECT_TRUE(state->bootstrapping());
  awaitTask(state->restoreSession());
  EXPECT_FALSE(state->bootstrapping());
  EXPECT_FALSE(state->isAuthenticated());
  EXPECT_TRUE(responder.requests().isEmpty());
}

TEST_F(AccountStateTest, RestoreOpensTheStoreOfTheStartPathOnlyWhenAllowed) {
  // `open` serves two checks, the open store and the remembered last store: a path that opens
  // nothing must not be remembered either.
  const struct {
    QString startPath;
    std::optional<QString> open;
    QString path;
  } cases[] = {
      {QString("/store/") + STORE_A, STORE_A, QString("/store/") + STORE_A},
      {QString("/store/") + STORE_B, std::nullopt, "/hub"},  // inactive and not owned
      {"/store/not-a-store-id", std::nullopt, "/hub"},
      {"/", std::nullopt, "/hub"},
  };
  givenStoredToken();
  responder.answer("/api/me", {200, "application/json", meAnswer(R"(,"store":{"storeName":"Centro","storePlan":"Piano"})")});
  for (const auto& c : cases) {
    // The cases share one settings file. Without this, the store A remembered by the first case
    // would still be there when the second expects no value.
    settings.remove(LAST_STORE_KEY);
    auto state = stateAt(c.startPath);
    awaitTask(state->restoreSession());
    EXPECT_FALSE(state->bootstrapping());
    EXPECT_TRUE(state->isAuthenticated());
    EXPECT_EQ(state->storeSessionId(), c.open) << c.startPath.toStdString();
    EXPECT_EQ(state->path(), c.path);
    EXPECT_EQ(settings.value(LAST_STORE_KEY), c.open);
    // The store name is expected in each case, even where the path ends at the hub and no store is
    // open.
    EXPECT_EQ(state->storeName(), "Centro");
    EXPECT_EQ(state->hubStats().syncCount, 3);
  }
}

// One row per kind of answer to the restore's /api/me request. `name` becomes the test's suffix,
// and `shown` is not looked at when `refused` is true.
struct RestoreFailureCase {
  const char* name;
  ScriptedAnswer answer;
  bool refused;       // the service refused the token: sign out
  const char* shown;  // otherwise the loading card's error
};

class RestoreFailureTest : public AccountStateTest,
                           public ::testing::WithParamInterface<RestoreFailureCase> {};

// Bootstrapping tells the two outcomes apart. After a refusal it is false and the sign-in screen
// can show; after another failure it stays true, and the message goes to restoreErrorText() while
// error() stays empty.
TEST_P(RestoreFailureTest, OnlyARefusedTokenSignsOutAndAnythingElseOffersRiprova) {
  const auto& c = GetParam();
  givenStoredToken();
  givenLegacyKeys();
  responder.answer("/api/me", c.answer);
  auto state = stateAt(QString("/store/") + STORE_A);
  awaitTask(state->restoreSession());
  EXPECT_FALSE(state->isAuthenticated());
  EXPECT_FALSE(state->user());
  EXPECT_FALSE(state->error());  // the sign-in screen's error stays clear
  // Only the token and the session keys may go; the store copies stay.
  EXPECT_TRUE(settings.value(QString(STORE_CACHE_PREFIX) + STORE_A));
  if (c.refused) {
    EXPECT_FALSE(state->bootstrapping());
    EXPECT_EQ(state->restoreErrorText(), "");
    EXPECT_FALSE(secrets.secrets.contains(TOKEN_KEY));
    EXPECT_FALSE(anyLegacyKeyLeft());
  } else {
    // The gate keeps the loading card, now with the failure and "Riprova".
    EXPECT_TRUE(state->bootstrapping());
    EXPECT_EQ(state->restoreErrorText(), c.shown);
    EXPECT_EQ(state->bootMessage(), "");
    EXPECT_EQ(secrets.secrets.value(TOKEN_KEY), "tok-1");
    EXPECT_TRUE(anyLegacyKeyLeft());
  }
}

// The rows also cover how a message is found. A plain text body is shown as it is ("boom"), a JSON
// body gives its `error` field, and an HTML page is replaced by a sentence carrying the status,
// here 502. 401 and 403 count as a refused token; 500, 502 and 503 do not.
INSTANTIATE_TEST_SUITE_P(
    Table, RestoreFailureTest,
    ::testing::Values(
        RestoreFailureCase{
            "unauthorized", {401, "application/json", R"({"error":"Sessione scaduta"})"}, true, ""},
        RestoreFailureCase{"forbidden", {403, "application/json", R"({"error":"Accesso negato"})"}, true, ""},
        RestoreFailureCase{"serverError", {500, "text/plain", "boom"}, false, "boom"},
        RestoreFailureCase{"badGatewayPage",
                           {502, "text/html", "<html><body>502</body></html>"},
                           false,
                           "API 502: risposta non JSON. Riprova."},
        RestoreFailureCase{"unavailable",
                           {503, "application/json", R"({"error":"Manutenzione in corso"})"},
                           false,
                           "Manutenzione in corso"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountStateTest, RestoreWithTheServiceDownKeepsTheTokenAndOffersRiprova) {
  QTcpServer closed;
  // Port 0 lets the system pick a free port. Its number has to be read while the server still
  // listens; once closed, the port has no listener and a connection is refused at once instead of
  // timing out.
  closed.listen(QHostAddress::LocalHost, 0);
  ApiClient down{network, QUrl(QString("http://127.0.0.1:%1/api").arg(closed.serverPort())), tokens};
  closed.close();
  givenStoredToken();
  AccountState state(down, settings, log, "/");
  awaitTask(state.restoreSession());
  EXPECT_TRUE(state.bootstrapping());
  EXPECT_EQ(state.restoreErrorText(),
            toQString(protocol::networkFailureMessage(protocol::NetworkFailure::refused)));
  EXPECT_EQ(secrets.secrets.value(TOKEN_KEY), "tok-1");
}

TEST_F(AccountStateTest, RiprovaRestoresTheAccountOnceTheServiceAnswers) {
  givenStoredToken();
  responder.answer("/api/me", {500, "text/plain", "boom"});
  auto state = stateAt(QString("/store/") + STORE_A);
  EXPECT_EQ(state->bootMessage(), "Accesso in corso…");
  awaitTask(state->restoreSession());
  ASSERT_EQ(state->restoreErrorText(), "boom");

  responder.answer("/api/me", {200, "application/json", meAnswer()});
  // Samples the boot message at the moment the signal fires, so the list shows both how often the
  // error changed and what the loading card said then.
  QStringList messages;
  QObject::connect(state.get(), &AccountState::restoreErrorChanged,
                   [&] { messages << state->bootMessage(); });
  state->retrySessionRestore();
  // Both calls are made before the event loop runs again, so the first retry is still waiting for
  // its answer here.
  state->retrySessionRestore();  // a second press while the first runs asks nothing more
  ASSERT_TRUE(testing::waitUntil([&] { return !state->bootstrapping(); }));
  // One entry means that clearing "boom" was the single change: neither the second press nor the
  // successful end signalled again.
  EXPECT_EQ(messages, QStringList{"Accesso in corso…"});
  // The failed restore and one retry make two requests.
  EXPECT_EQ(responder.requests().size(), 2);
  EXPECT_TRUE(state->isAuthenticated());
  EXPECT_EQ(state->restoreErrorText(), "");
  EXPECT_EQ(state->storeSessionId(), STORE_A);

  state->retrySessionRestore();  // nothing to retry once restored
  // A request sent by mistake would need time to arrive, so the count is read after 50 ms and not
  // straight away.
  testing::spinFor(std::chrono::milliseconds(50));
  EXPECT_EQ(responder.requests().size(), 2);
}

TEST_F(AccountStateTest, AnAnswerThatArrivesAfterSignOutIsDropped) {
  givenStoredToken();
  responder.answer("/api/me", {200, "application/json", meAnswer()});
  auto state = stateAt("/");
  // The restore is started but not awaited, so the sign-out runs while it is under way. Its
  // scripted answer is a valid profile, which would sign the user in again if it were applied.
  auto restoring = state->restoreSession();
  awaitTask(state->signOut());
  awaitTask(std::move(restoring));
  EXPECT_FALSE(state->user());
  EXPECT_FALSE(state->isAuthenticated());
  EXPECT_FALSE(state->bootstrapping());
}

// ---- sign-in, registration, sign-out -------------------------------------------------------

TEST_F(AccountStateTest, SignInStoresTheTokenAndAppliesTheSession) {
  // Signing in takes two requests: the login yields the token, then /api/me the profile. This
  // login's user has just an id, so the name "Anna" checked below can come from the profile alone.
  responder.answer("/api/auth/login", {200, "application/json", R"({"token":"tok-9","user":{"id":"u1"}})"});
  responder.answer("/api/me", {200, "application/json", meAnswer()});
  auto state = stateAt(QString("/store/") + STORE_A);
  QSignalSpy signingIn(state.get(), &AccountState::signingInChanged);
  // Read before signing in, because the test checks the step and not the number: one sign-in
  // raises the epoch by exactly one.
  const auto epoch = state->sessionEpoch();
  awaitTask(state->signIn("anna", "pw"));
  // One signal when signing in starts and one when it ends.
  EXPECT_EQ(signingIn.count(), 2);
  EXPECT_FALSE(state->signingIn());
  EXPECT_TRUE(state->isAuthenticated());
  EXPECT_EQ(state->sessionEpoch(), epoch + 1);
  EXPECT_EQ(state->storeSessionId(), STORE_A);  // the store of the address path reopens
  EXPECT_EQ(state->stores().size(), 2u);
  EXPECT_EQ(secrets.secrets.value(TOKEN_KEY), "tok-9");
  EXPECT_EQ(state->user()->name, "Anna");
  EXPECT_TRUE(state->isOwner());
}

TEST_F(AccountStateTest, FailedSignInShowsTheServicesMessage) {
  responder.answer("/api/auth/login", {401, "application/json", R"({"error":"Credenziali non valide"})"});
  auto state = stateAt("/");
  // The failure reaches both sides: the awaiting caller gets the exception, and the views find the
  // message in error().
  EXPECT_THROW(awaitTask(state->signIn("anna", "bad")), protocol::ApiError);
  EXPECT_EQ(state->error(), "Credenziali non valide");
  EXPECT_FALSE(state->signingIn());
  EXPECT_FALSE(state->isAuthenticated());
}

// The login succeeds here, so a token has been issued by the time the profile fails. Keeping it
// would let the next start restore a session whose sign-in was reported as failed.
TEST_F(AccountStateTest, ASignInWhoseProfileFailsLeavesNoTokenBehind) {
  responder.answer("/api/auth/login", {200, "application/json", R"({"token":"tok-9","user":{"id":"u1"}})"});
  responder.answer("/api/me", {500, "application/json", R"({"error":"Profilo non disponibile"})"});
  auto state = stateAt("/");
  EXPECT_THROW(awaitTask(state->signIn("anna", "pw")), protocol::ApiError);
  EXPECT_EQ(state->error(), "Profilo non disponibile");
  EXPECT_FALSE(state->signingIn());
  EXPECT_FALSE(state->isAuthenticated());
  EXPECT_FALSE(secrets.secrets.contains(TOKEN_KEY));
  EXPECT_FALSE(awaitTask(state->hasApiSession()));

  // The next start finds no token and shows the sign-in screen.
  auto nextStart = stateAt("/");
  awaitTask(nextStart->restoreSession());
  EXPECT_FALSE(nextStart->bootstrapping());
  EXPECT_FALSE(nextStart->isAuthenticated());
  EXPECT_EQ(responder.requests().size(), 2);  // the login and its /me only
}

// A service that accepts and never answers: the restore and the sign-in end
// with the time-out's network failure instead of hanging.
TEST_F(AccountStateTest, AStalledServiceEndsTheRestoreAndTheSignInWithTheNetworkFailure) {
  testing::StalledServer stalled;
  // The client gives up after 300 ms. The 10 second limits further down belong to the test's own
  // waiting and leave ample room, so the client's time-out is what ends the operation.
  ApiClient hanging{network, stalled.apiBase(), tokens, std::chrono::milliseconds(300)};
  const auto timedOut = toQString(protocol::networkFailureMessage(protocol::NetworkFailure::timedOut));

  givenStoredToken();
  AccountState restoring(hanging, settings, log, "/");
  awaitTask(restoring.restoreSession(), std::chrono::seconds(10));
  EXPECT_TRUE(restoring.bootstrapping());
  EXPECT_EQ(restoring.restoreErrorText(), timedOut);
  EXPECT_EQ(secrets.secrets.value(TOKEN_KEY), "tok-1");

  // Removes the token the restore rightly kept, so that the sign-in starts from a signed-out
  // machine.
  secrets.secrets.clear();
  AccountState signingIn(hanging, settings, log, "/");
  // Unlike signIn(), this returns at once and throws nothing to the caller: progress is read from
  // signingIn() and the failure from errorText().
  signingIn.submitSignIn("anna", "pw");
  EXPECT_TRUE(signingIn.signingIn());
  EXPECT_EQ(signingIn.signInLabel(), "Accesso…");
  ASSERT_TRUE(testing::waitUntil([&] { return !signingIn.signingIn(); }, std::chrono::seconds(10)));
  EXPECT_EQ(signingIn.errorText(), timedOut);
  EXPECT_EQ(signingIn.signInLabel(), "Accedi");
  EXPECT_FALSE(signingIn.isAuthenticated());
  // One connection for the restore and one for the sign-in: a time-out is not followed by another
  // attempt.
  EXPECT_EQ(stalled.acceptedCount(), 2);
}

// A failed profile does not undo a registration as it does a sign-in. The user comes from the
// register answer ("u7"), and since no store list arrived, the store in the start path is not
// opened.
TEST_F(AccountStateTest, RegistrationFallsBackToItsOwnUserWhenTheProfileFails) {
  responder.answer("/api/auth/register", {200, "application/json", R"({"token":"tok-r","user":{"id":"u7","name":"Bea"}})"});
  responder.answer("/api/me", {500, "text/plain", "boom"});
  auto state = stateAt(QString("/store/") + STORE_A);
  awaitTask(state->signUp("pw", "Bea", "333", "Bottega"));
  ASSERT_TRUE(state->user());
  EXPECT_EQ(state->user()->id, "u7");
  EXPECT_TRUE(state->stores().empty());
  EXPECT_FALSE(state->storeSessionId());  // the Hub opens
  EXPECT_EQ(state->path(), "/hub");
  EXPECT_FALSE(state->error());
}

TEST_F(AccountStateTest, SignOutClearsTheTokenSessionKeysAndTheUsersStoreCopies) {
  responder.answer("/api/auth/login", {200, "application/json", R"({"token":"tok-9","user":{"id":"u1"}})"});
  // The "store" part gives the state a store name, so the empty name after the sign-out shows that
  // it was cleared.
  responder.answer("/api/me", {200, "application/json", meAnswer(R"(,"store":{"storeName":"Centro","storePlan":"P"})")});
  auto state = stateAt(QString("/store/") + STORE_A);
  awaitTask(state->signIn("anna", "pw"));
  givenLegacyKeys();
  // A cached copy for a store missing from this user's profile. Sign-out goes by the user's own
  // stores, not by the key prefix, so this one has to survive while store A's copy goes.
  settings.setValue(QString(STORE_CACHE_PREFIX) + "other-user-store", "{}");
  // Read after the sign-in, which has raised the epoch itself, so that the sign-out's step is
  // measured alone.
  const auto epoch = state->sessionEpoch();
  awaitTask(state->signOut());
  EXPECT_EQ(state->sessionEpoch(), epoch + 1);
  EXPECT_FALSE(state->isAuthenticated());
  EXPECT_FALSE(state->storeSessionId());
  EXPECT_EQ(state->storeName(), "");
  EXPECT_EQ(state->path(), "/hub");
  EXPECT_FALSE(secrets.secrets.contains(TOKEN_KEY));
  EXPECT_FALSE(anyLegacyKeyLeft());
  EXPECT_FALSE(settings.value(QString(STORE_CACHE_PREFIX) + STORE_A));
  EXPECT_TRUE(settings.value(QString(STORE_CACHE_PREFIX) + "other-user-store"));
  EXPECT_EQ(settings.value(LAST_STORE_KEY), STORE_A);  // never removed
}

// ---- profile -------------------------------------------------------------------------------

TEST_F(AccountStateTest, ProfileUpdateShowsAtOnceAndTakesTheAnswer) {
  auto state = stateAt("/");
  // With no one signed in, the update ends in a UserError and not in an ApiError.
  EXPECT_THROW(awaitTask(state->updateProfile({"X", std::nullopt, std::nullopt})), protocol::UserError);

  givenStoredToken();
  responder.answer("/api/me", {200, "application/json", meAnswer()});
  awaitTask(state->restoreSession());
  // The update uses the same path as the profile read, so the answer is replaced between the two
  // steps.
  responder.answer("/api/me", {200, "application/json", R"({"user":{"id":"u1","name":"Anna Bianchi","companyName":"Coop"}})"});
  // Held without awaiting, so the next three checks see the state before the answer has been taken
  // in: the new picture already shows, and the name of two blanks has been ignored.
  auto updating = state->updateProfile({"  ", std::optional<QString>("https://cdn/a.jpg"), std::optional<QString>()});
  EXPECT_EQ(state->user()->name, "Anna");  // a blank name keeps the old one
  EXPECT_EQ(state->user()->avatarUrl, "https://cdn/a.jpg");
  EXPECT_EQ(state->userAvatar(), "https://cdn/a.jpg");
  awaitTask(std::move(updating));
  // The service has the last word: its name replaces the one shown in the meantime.
  EXPECT_EQ(state->user()->name, "Anna Bianchi");

  responder.answer("/api/me", {500, "text/plain", "boom"});
  // A failed save neither throws nor rolls back, so "Anna C" stays on show although the service
  // answered 500.
  awaitTask(state->updateProfile({"Anna C", std::nullopt, std::nullopt}));  // not reported
  EXPECT_EQ(state->user()->name, "Anna C");
}

// ---- entering and leaving a store ----------------------------------------------------------

TEST_F(AccountStateTest, EnteringAndLeavingAStore) {
  givenStoredToken();
  responder.answer("/api/me", {200, "application/json", meAnswer()});
  auto state = stateAt("/");
  awaitTask(state->restoreSession());

  // Set beforehand so that the check after enterStore() shows the flag being cleared, not just
  // never set.
  state->markStoreClosing();
  state->enterStore(STORE_A);
  EXPECT_FALSE(state->isStoreClosing());
  EXPECT_EQ(state->path(), QString("/store/") + STORE_A);
  EXPECT_EQ(settings.value(LAST_STORE_KEY), STORE_A);
  state->setStoreDisplay("Centro", "Piano");

  // Leaving a store reads the profile again. This answer carries new statistics but no stores: the
  // count goes from 3 to 9 while the list keeps its two entries.
  responder.answer("/api/me", {200, "application/json", R"({"user":{"id":"u1"},"hubStats":{"syncCount":9}})"});
  // Taken before leaving, as an ordinary exit must leave the number of log entries unchanged.
  const auto entries = log.entries().size();
  state->markStoreClosing();
  awaitTask(state->exitStore());
  EXPECT_FALSE(state->storeSessionId());
  EXPECT_FALSE(state->isStoreClosing());
  EXPECT_EQ(state->storeName(), "");
  EXPECT_EQ(state->path(), "/hub");
  EXPECT_EQ(state->hubStats().syncCount, 9);
  EXPECT_EQ(state->stores().size(), 2u);  // the answer had no stores: the list stays
  EXPECT_EQ(log.entries().size(), entries);  // a saved store leaves without a note

  state->enterStore(STORE_A);
  // The argument marks a forced exit. The store closes just the same, but the discarded changes
  // are noted in the log.
  awaitTask(state->exitStore(true));
  EXPECT_FALSE(state->storeSessionId());
  EXPECT_EQ(log.entries().last().msg, "Uscita forzata: modifiche non salvate scartate");
}

TEST_F(AccountStateTest, TornaAlHubAsksTheOpenStoresLeaveFlowAndLeavesNothingByItself) {
  auto state = stateAt("/");
  // Entering a store needs no restored session, so this test scripts no answer.
  state->enterStore(STORE_A);
  QSignalSpy asked(state.get(), &AccountState::leaveStoreRequested);
  // The request just emits the signal. The store stays open until whoever handles the signal calls
  // exitStore(), which leaves room to save or ask first.
  state->requestExit();
  EXPECT_EQ(asked.size(), 1);
  EXPECT_EQ(state->storeSessionId(), STORE_A);
}

// ---- what the views read ---------------------------------------------------------------------

TEST_F(AccountStateTest, TheViewsReadTheSignedInUserAndTheSignInButtonsText) {
  givenStoredToken();
  responder.answer("/api/me", {200, "application/json", meAnswer()});
  auto state = stateAt("/");
  // Reads go through the base interface the views are given, while the operations are called on
  // the state itself.
  const app::account::AccountView& view = *state;
  EXPECT_EQ(view.signInLabel(), "Accedi");
  EXPECT_EQ(view.userFirstName(), "");
  EXPECT_FALSE(view.storeOpen());
  awaitTask(state->restoreSession());
  EXPECT_EQ(view.userFirstName(), "Anna");
  EXPECT_TRUE(view.isOwner());
  EXPECT_EQ(view.user()->username, "anna");
  // Store B is inactive in the profile, and a start path naming it would end at the hub;
  // enterStore() opens the id it is given without that check.
  state->enterStore(STORE_B);
  EXPECT_TRUE(view.storeOpen());
  EXPECT_EQ(view.storeSessionIdText(), STORE_B);
}

TEST_F(AccountStateTest, TheSignInButtonSaysAccessoWhileSigningIn) {
  responder.answer("/api/auth/login", {401, "application/json", R"({"error":"Credenziali non valide"})"});
  auto state = stateAt("/");
  QStringList labels;
  // The label is read inside the signal, so it must already have changed when the signal fires. A
  // view that refreshes on the signal would otherwise show the old text.
  QObject::connect(state.get(), &AccountState::signingInChanged, [&] { labels << state->signInLabel(); });
  state->submitSignIn("anna", "bad");
  ASSERT_TRUE(testing::waitUntil([&] { return labels.size() == 2; }));
  EXPECT_EQ(labels, (QStringList{"Accesso…", "Accedi"}));
  EXPECT_EQ(state->errorText(), "Credenziali non valide");
}

// ---- app log -------------------------------------------------------------------------------

TEST_F(AccountStateTest, AppLogKeepsTheNewest200AndIdsKeepCounting) {
  QList<AppLogEntry> seen;
  // The callback receives the whole list on each change, not just the new entry, so `seen` mirrors
  // the log. It refers to a local, and the log outlives this test's body, so the subscription has
  // to end first.
  auto unsubscribe = log.subscribe([&seen](const QList<AppLogEntry>& entries) { seen = entries; });
  // One entry more than the log holds: entry 1 drops out, leaving ids 2 to 201, which is 200
  // entries.
  for (int i = 1; i <= 201; ++i) log.append(QString("voce %1").arg(i));
  EXPECT_EQ(log.entries().size(), 200);
  EXPECT_EQ(log.entries().first().id, "2");
  EXPECT_EQ(log.entries().last().id, "201");
  EXPECT_EQ(log.entries().last().level, LogLevel::info);
  EXPECT_EQ(seen.size(), 200);
  // Clearing notifies the subscribers too, with an empty list.
  log.clear();
  EXPECT_TRUE(seen.isEmpty());
  unsubscribe();
  log.append("dopo", LogLevel::ok);
  // Clearing does not restart the numbering: the entry after 201 is 202, so an id is not used
  // twice.
  EXPECT_EQ(log.entries().first().id, "202");
  EXPECT_EQ(log.entries().first().level, LogLevel::ok);
  // Still empty although "dopo" was appended, which shows that the callback no longer runs.
  EXPECT_TRUE(seen.isEmpty());
}

}  // namespace
}  // namespace lumaro::app::service
