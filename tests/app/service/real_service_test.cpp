// The client's service calls against the real lumaro-service with its demo
// data: accounts, snapshots with revisions, operation batches and the event
// stream between two signed-in users.
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <boost/json/parse.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <qcoro/qcorotimer.h>
#include <set>

#include "app/service/account_api.h"
#include "app/service/account_state.h"
#include "app/service/store_api.h"
#include "app/service/store_event_stream.h"
#include "core/protocol/api_error.h"
#include "core/protocol/api_messages.h"
#include "core/protocol/store_errors.h"
#include "core/store/store_ops.h"
#include "support/await_task.h"
#include "support/running_service.h"
#include "support/service_client.h"
#include "support/wait_until.h"

namespace lumaro::app::service {
namespace {

namespace json = boost::json;
using testing::awaitTask;

constexpr char SHARED_STORE[] = "Marelo Market Milano";  // the owner's and the member's
// Compared in full with the error's what() and with AccountState::error(), so a change to the
// service's wording fails the credentials test.
constexpr char BAD_CREDENTIALS[] = "Nome utente o password non validi";
constexpr char REVISION_CONFLICT[] =
    "Il negozio è stato modificato da un altro utente. Ricarica per vedere le modifiche.";

using Client = testing::ServiceClient;

// Runs the task to its end and hands back the Error it threw, so a test can look at status, text
// and revision, which EXPECT_THROW would not give it. The caller names Error; T is deduced from
// the task. An exception of an unrelated type passes through to the test runner.
template <class Error, class T>
Error failure(QCoro::Task<T> task) {
  try {
    awaitTask(std::move(task));
  } catch (const Error& error) {
    // Returned by value, since the caught object is gone once the handler is left. An exception of
    // a class derived from Error also lands here and keeps only its Error part.
    return error;
  }
  // Reached only when the task succeeded. The type name is the implementation's own spelling and
  // may look mangled.
  throw std::runtime_error(std::string("expected a failure of type ") + typeid(Error).name());
}

// A set makes the comparison independent of the order in which the service lists the stores; a
// name listed twice would fold into one entry.
std::set<std::string> storeNames(const std::vector<protocol::StoreSummary>& stores) {
  std::set<std::string> names;
  for (const auto& store : stores) names.insert(store.name);
  return names;
}

// The text has to be well-formed JSON, as parse throws otherwise. The bad batches further down are
// therefore bad only in what their operations say.
json::array ops(const char* text) { return json::parse(text).as_array(); }

// Network, log and settings are new for each test, but the service and its data last for the whole
// suite. A write made by one test is still there in the next, so tests read the current revision
// first instead of assuming one.
class RealServiceTest : public ::testing::Test {
 protected:
  // One service for the suite: starting it hashes the demo passwords, which is slow. Its
  // sign-in guard lets the wrong passwords of these tests through; the guard has tests of its own.
  static void SetUpTestSuite() {
    // The credentials test alone fails six sign-ins, three cases each tried through apiLogin and
    // through signIn, which stays well under 100.
    service = std::make_unique<testing::RunningService>(QStringList{"--sign-in-free-failures", "100"});
  }
  // Ends the service with the suite instead of at static destruction, and leaves the pointer
  // empty. The events suite derives from this fixture, so the same pair of functions runs again
  // for it and gives it a service of its own.
  static void TearDownTestSuite() { service.reset(); }
  static inline std::unique_ptr<testing::RunningService> service;

  QNetworkAccessManager network;
  AppLog log;
  QTemporaryDir dir;
  // Members are initialised in the order they are declared: the path needs dir, and settings needs
  // this object. Keep the three in this order.
  QSettings qsettings{dir.filePath("settings.ini"), QSettings::IniFormat};
  QSettingsLocalSettings settings{qsettings};

  std::unique_ptr<Client> client() { return std::make_unique<Client>(network, service->apiBase()); }
  // The state works on c.api, so a test declares the client first; locals are destroyed in reverse
  // order and the state is gone before its client.
  std::unique_ptr<AccountState> stateOf(Client& c) {
    return std::make_unique<AccountState>(c.api, settings, log, "/");
  }
  // Signs in with the bare call, without an AccountState. The login leaves the token with the
  // client, where later calls through its api find it and where the restore tests pick it up.
  std::unique_ptr<Client> signedIn(const char* username) {
    auto c = client();
    awaitTask(apiLogin(c->api, username, testing::DEMO_PASSWORD));
    return c;
  }
  // Looks the id up by name in the user's own /me answer, so the same helper serves the owner and
  // the member.
  QString sharedStoreId(Client& c) {
    const auto me = awaitTask(apiGetMe(c.api));
    const auto found = std::find_if(me.stores.begin(), me.stores.end(),
                                    [](const protocol::StoreSummary& s) { return s.name == SHARED_STORE; });
    if (found == me.stores.end()) throw std::runtime_error("the shared demo store is missing");
    return QString::fromStdString(found->id);
  }
  // Turns a missing revision into an exception, so callers can compare a plain string.
  std::string revisionOf(Client& c, const QString& storeId) {
    const auto loaded = awaitTask(apiLoadStore(c.api, storeId));
    if (!loaded.snapshotRevision) throw std::runtime_error("the store has no revision");
    return *loaded.snapshotRevision;
  }
};

// ---- account ---------------------------------------------------------------------------------

TEST_F(RealServiceTest, SignInStoresTheTokenAndLoadsTheUserWithItsStores) {
  const std::set<std::string> allStores{"Marelo Market Milano", "Marelo Market Torino", "Marelo Market Bologna",
                                        "Marelo Market Firenze", "Marelo Market Napoli"};
  // The owner is expected to see all five stores, the member only two of them.
  const struct {
    const char* username;
    bool owner;
    std::set<std::string> stores;
  } cases[] = {
      {testing::DEMO_OWNER, true, allStores},
      {testing::DEMO_MEMBER, false, {"Marelo Market Milano", "Marelo Market Torino"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.username);
    auto account = client();
    auto state = stateOf(*account);
    awaitTask(state->signIn(c.username, testing::DEMO_PASSWORD));
    // ASSERT and not EXPECT, because the next line dereferences the optional; the same goes for
    // user() below.
    ASSERT_TRUE(account->token());
    EXPECT_FALSE(account->token()->isEmpty());
    EXPECT_TRUE(state->isAuthenticated());
    EXPECT_FALSE(state->error());
    ASSERT_TRUE(state->user());
    EXPECT_EQ(state->user()->username, c.username);
    EXPECT_EQ(state->isOwner(), c.owner);
    EXPECT_EQ(storeNames(state->stores()), c.stores);

    // /me with the stored token answers the same user and stores.
    const auto me = awaitTask(apiGetMe(account->api));
    EXPECT_EQ(me.user.id, state->user()->id);
    EXPECT_EQ(storeNames(me.stores), c.stores);
    // storeIds is a list of its own beside the stores, so its length is checked too: 5 for the
    // owner, 2 for the member.
    EXPECT_EQ(me.user.storeIds.size(), c.stores.size());
  }
}

// Every case is tried twice, first as the bare call and then through AccountState, which must both
// rethrow the error and keep its text. The unknown user has to get the same status and text as a
// wrong password.
TEST_F(RealServiceTest, BadCredentialsFailWithTheServiceTextAndStoreNoToken) {
  const struct {
    const char* username;
    const char* password;
  } cases[] = {
      {testing::DEMO_OWNER, "not-the-password"},
      {testing::DEMO_MEMBER, "lumaro-demo2"},
      {"nobody-here", testing::DEMO_PASSWORD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.username) + " / " + c.password);
    auto account = client();
    const auto error = failure<protocol::ApiError>(apiLogin(account->api, c.username, c.password));
    EXPECT_STREQ(error.what(), BAD_CREDENTIALS);
    EXPECT_EQ(error.status(), 401);
    EXPECT_FALSE(account->token());

    auto state = stateOf(*account);
    EXPECT_THROW(awaitTask(state->signIn(c.username, c.password)), protocol::ApiError);
    EXPECT_EQ(state->error(), QString(BAD_CREDENTIALS));
    EXPECT_FALSE(state->isAuthenticated());
    EXPECT_FALSE(account->token());
  }
}

TEST_F(RealServiceTest, RestoreWithTheStoredTokenThenSignOutRemovesIt) {
  const auto first = signedIn(testing::DEMO_OWNER);
  ASSERT_TRUE(first->token());

  // A later run of the program finds the token in its credential store.
  auto later = client();
  // The entry has to be in place before restoreSession runs, under the key that the token is read
  // from.
  later->secrets.secrets.insert(TOKEN_KEY, *first->token());
  auto state = stateOf(*later);
  awaitTask(state->restoreSession());
  EXPECT_FALSE(state->bootstrapping());
  EXPECT_TRUE(state->isAuthenticated());
  ASSERT_TRUE(state->user());
  EXPECT_EQ(state->user()->username, testing::DEMO_OWNER);

  awaitTask(state->signOut());
  EXPECT_FALSE(state->isAuthenticated());
  EXPECT_FALSE(later->token());
  EXPECT_FALSE(awaitTask(state->hasApiSession()));

  // Without a token, and with one the service never issued, nobody is signed in.
  for (const std::optional<QString> token : {std::optional<QString>(), std::optional<QString>("forged-token")}) {
    auto again = client();
    if (token) again->secrets.secrets.insert(TOKEN_KEY, *token);
    auto restored = stateOf(*again);
    awaitTask(restored->restoreSession());
    EXPECT_FALSE(restored->isAuthenticated());
    // On the second pass the test itself put the token in, so this shows that restoring removed a
    // token the service refused. A service that cannot be reached is treated differently, as the
    // next test shows.
    EXPECT_FALSE(again->token());
  }
}

TEST_F(RealServiceTest, AStartWhileTheServiceIsDownKeepsTheSessionAndRiprovaRestoresIt) {
  const auto first = signedIn(testing::DEMO_OWNER);
  auto later = client();
  later->secrets.secrets.insert(TOKEN_KEY, *first->token());
  auto state = stateOf(*later);

  // Stopped only around the restore, so that its connection is refused. The restart comes before
  // the checks, because a failed ASSERT below would otherwise leave the shared service down for
  // the tests that follow.
  service->stop();
  awaitTask(state->restoreSession());
  service->restart();
  // Neither signed in nor signed out: the restore stays open until a retry gets an answer.
  EXPECT_TRUE(state->bootstrapping());
  EXPECT_FALSE(state->isAuthenticated());
  EXPECT_EQ(state->restoreErrorText().toStdString(),
            protocol::networkFailureMessage(protocol::NetworkFailure::refused));
  // No connection is no verdict on the token, so it must still be stored for the retry.
  EXPECT_EQ(later->token(), first->token());

  // The retry is started here, not awaited, so its end is read from bootstrapping(). The token
  // dates from before the stop, which means the service must still accept it after a restart.
  state->retrySessionRestore();
  ASSERT_TRUE(testing::waitUntil([&] { return !state->bootstrapping(); }));
  EXPECT_TRUE(state->isAuthenticated());
  ASSERT_TRUE(state->user());
  EXPECT_EQ(state->user()->username, testing::DEMO_OWNER);
  EXPECT_EQ(state->restoreErrorText(), "");
}

// ---- snapshots -------------------------------------------------------------------------------

TEST_F(RealServiceTest, LoadAndSaveWithRevisionsAndAStaleSaveConflicts) {
  const auto owner = signedIn(testing::DEMO_OWNER);
  const auto storeId = sharedStoreId(*owner);

  const auto loaded = awaitTask(apiLoadStore(owner->api, storeId));
  EXPECT_EQ(loaded.snapshot.storeId, storeId.toStdString());
  EXPECT_EQ(loaded.snapshot.storeName, SHARED_STORE);
  ASSERT_TRUE(loaded.snapshot.productsByReparto);
  EXPECT_FALSE(loaded.snapshot.productsByReparto->empty());  // the demo catalogue
  ASSERT_TRUE(loaded.snapshotRevision);

  auto changed = loaded.snapshot;
  changed.storePlan = "Piano primo";
  // The save names the revision its snapshot was based on, and the answer carries the new one,
  // which the next save would have to name.
  const auto saved = awaitTask(apiSaveStore(owner->api, storeId, changed, loaded.snapshotRevision));
  ASSERT_TRUE(saved.snapshotRevision);
  EXPECT_NE(saved.snapshotRevision, loaded.snapshotRevision);
  EXPECT_EQ(saved.snapshot.storePlan, "Piano primo");

  const auto reloaded = awaitTask(apiLoadStore(owner->api, storeId));
  EXPECT_EQ(reloaded.snapshotRevision, saved.snapshotRevision);
  EXPECT_EQ(reloaded.snapshot.storePlan, "Piano primo");

  // Still sent with the first revision, although the save above has moved the service past it. The
  // conflict must name the newer revision and leave the stored plan at "Piano primo".
  changed.storePlan = "Piano secondo";
  const auto conflict =
      failure<protocol::SnapshotConflictError>(apiSaveStore(owner->api, storeId, changed, loaded.snapshotRevision));
  EXPECT_EQ(conflict.status(), 409);
  EXPECT_STREQ(conflict.what(), REVISION_CONFLICT);
  EXPECT_EQ(conflict.currentRevision(), saved.snapshotRevision);
  EXPECT_EQ(awaitTask(apiLoadStore(owner->api, storeId)).snapshot.storePlan, "Piano primo");
}

// ---- operation batches -----------------------------------------------------------------------

TEST_F(RealServiceTest, AnOperationBatchIsAppliedUnderANewRevision) {
  const auto owner = signedIn(testing::DEMO_OWNER);
  const auto storeId = sharedStoreId(*owner);
  // Read afresh, as other tests of the suite write to the same store.
  const auto before = revisionOf(*owner, storeId);

  const auto answer = awaitTask(apiStoreOps(
      owner->api, storeId, ops(R"([{"op":"updateStoreInfo","patch":{"storePlan":"Piano ammezzato"}}])"), before));
  ASSERT_TRUE(answer.revision);
  EXPECT_NE(*answer.revision, before);
  EXPECT_EQ(answer.applied.size(), 1u);

  const auto reloaded = awaitTask(apiLoadStore(owner->api, storeId));
  EXPECT_EQ(reloaded.snapshotRevision, answer.revision);
  EXPECT_EQ(reloaded.snapshot.storePlan, "Piano ammezzato");

  // The revision it was applied to is now stale: the batch's own conflict.
  const auto stale = failure<protocol::StoreOpsConflictError>(apiStoreOps(
      owner->api, storeId, ops(R"([{"op":"updateStoreInfo","patch":{"storePlan":"Altro"}}])"), before));
  EXPECT_EQ(stale.status(), 409);
  EXPECT_EQ(stale.currentRevision(), answer.revision);
}

TEST_F(RealServiceTest, AMalformedBatchIsRejectedWholeWithAnErrorPerBadOperation) {
  const struct {
    const char* name;
    const char* ops;
    // Positions within the batch, counted from 0. In "good then bad" the first operation is valid,
    // so only 1 is reported.
    std::vector<std::int64_t> badIndexes;
  } cases[] = {
      {"unknown kind", R"([{"op":"noSuchOperation"}])", {0}},
      {"missing product id", R"([{"op":"patchProduct","patch":{"name":"X"}}])", {0}},
      {"missing op", R"([{"patch":{"storePlan":"X"}}])", {0}},
      {"good then bad", R"([{"op":"updateStoreInfo","patch":{"storePlan":"Mai"}},{"op":"noSuchOperation"}])", {1}},
  };
  const auto owner = signedIn(testing::DEMO_OWNER);
  const auto storeId = sharedStoreId(*owner);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = awaitTask(apiLoadStore(owner->api, storeId));
    // The current revision goes along, so the refusal is about the operations and cannot be a
    // revision conflict.
    const auto rejected =
        failure<protocol::StoreOpsRejectedError>(apiStoreOps(owner->api, storeId, ops(c.ops), before.snapshotRevision));
    EXPECT_EQ(rejected.status(), 422);
    std::vector<std::int64_t> indexes;
    for (const auto& error : rejected.errors()) indexes.push_back(error.as_object().at("index").to_number<std::int64_t>());
    EXPECT_EQ(indexes, c.badIndexes);
    // Nothing of the batch was applied.
    const auto after = awaitTask(apiLoadStore(owner->api, storeId));
    EXPECT_EQ(after.snapshotRevision, before.snapshotRevision);
    // For "good then bad" this shows that the valid first operation, which would have set the plan
    // to "Mai", was held back as well.
    EXPECT_EQ(after.snapshot.storePlan, before.snapshot.storePlan);
  }
}

// ---- the event stream ------------------------------------------------------------------------

class RealServiceEventsTest : public RealServiceTest {
 protected:
  CancelToken cancel;
  std::vector<protocol::StoreLiveEvent> events;
  // Filled from the answers to the member's writes; every event delivered must name one of these
  // revisions.
  std::vector<std::string> writtenRevisions;

  // Writes as the member until the owner's stream has delivered an event: the
  // stream may not be connected yet when the first write lands.
  QCoro::Task<void> listenWhileMemberWrites(Client& owner, Client& member, QString storeId) {
    // A QCoro task starts running when it is created, so the stream is already connecting while
    // the loop below writes. It is awaited only at the end.
    auto stream = openStoreEvents(owner.api, network, storeId, lumaro::store::isStoreLiveKind,
                                  [this](const protocol::StoreLiveEvent& event) { events.push_back(event); }, cancel);
    // At most 40 rounds of 250 ms, about 10 seconds of waiting plus the writes, which fits in the
    // 30 seconds the test allows.
    for (int attempt = 0; attempt < 40 && events.empty(); ++attempt) {
      co_await QCoro::sleepFor(std::chrono::milliseconds(250));
      // An event may have come in during the pause; without this second look one more write would
      // go out.
      if (!events.empty()) break;
      auto writing = apiStoreOps(member.api, storeId,
                                 ops(R"([{"op":"updateStoreInfo","patch":{"storePlan":"Piano del socio"}}])"),
                                 std::nullopt);
      const auto answer = co_await std::move(writing);
      if (answer.revision) writtenRevisions.push_back(*answer.revision);
    }
    co_await QCoro::sleepFor(std::chrono::milliseconds(250));
    // Cancelled before it is awaited, because an open stream has no end of its own to wait for.
    // Awaiting it afterwards lets it finish while the fixture members it uses still exist.
    cancel.cancel();
    co_await std::move(stream);
  }
};

TEST_F(RealServiceEventsTest, AnotherUsersWriteReachesTheOpenStream) {
  const auto owner = signedIn(testing::DEMO_OWNER);
  const auto member = signedIn(testing::DEMO_MEMBER);
  const auto storeId = sharedStoreId(*owner);
  EXPECT_EQ(sharedStoreId(*member), storeId);
  const auto memberId = awaitTask(apiGetMe(member->api)).user.id;

  awaitTask(listenWhileMemberWrites(*owner, *member, storeId), std::chrono::seconds(30));
  ASSERT_FALSE(events.empty());
  for (const auto& event : events) {
    EXPECT_EQ(event.storeId, storeId.toStdString());
    EXPECT_EQ(event.actorUserId, memberId);
    EXPECT_EQ(event.kinds, std::vector<std::string>{"updateStoreInfo"});
    // Writes made before the stream was connected may have no event, so membership is checked and
    // not the order. The check runs after the task has ended, so a revision whose event overtook
    // the answer to its write is in the list too.
    EXPECT_NE(std::find(writtenRevisions.begin(), writtenRevisions.end(), event.revision), writtenRevisions.end())
        << event.revision;
  }
}

}  // namespace
}  // namespace lumaro::app::service
