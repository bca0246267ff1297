// Which store events the live synchronisation acts on, and what it does with
// them, against a provider stand-in that records what it was asked.
#include "app/store/store_live_sync.h"

#include <QNetworkAccessManager>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "core/store/snapshot.h"
#include "support/scripted_http_responder.h"
#include "support/service_client.h"
#include "support/wait_until.h"

namespace lumaro::app::store {
namespace {

using testing::waitUntil;

constexpr char STORE[] = "s1";
constexpr char ME[] = "u-me";

class FakeHost final : public LiveSyncHost {
 public:
  std::optional<std::string> revision = "10";
  bool unsaved = false;
  bool failReload = false;
  int reloads = 0;
  bool reloading = false;
  int reviewRefreshes = 0;
  lumaro::store::StoreSnapshot snapshot = lumaro::store::emptySnapshot();

  std::optional<std::string> knownRevision() const override { return revision; }
  bool hasUnsavedEdits() const override { return unsaved; }
  QCoro::Task<Reloaded> reloadFromService() override {
    ++reloads;
    reloading = true;
    co_await QCoro::sleepFor(std::chrono::milliseconds(50));  // a reload takes a while
    reloading = false;
    if (failReload) throw std::runtime_error("servizio giù");
    revision = "11";
    co_return Reloaded{snapshot, revision};
  }
  QCoro::Task<void> refreshPriceReview() override {
    ++reviewRefreshes;
    co_return;
  }
};

class StoreLiveSyncTest : public ::testing::Test {
 protected:
  QNetworkAccessManager network;
  testing::ServiceClient client{network, QUrl("http://127.0.0.1:9/api")};
  app::service::AppLog log;
  FakeHost host;
  StoreLiveSync sync{host, client.api, network, log, STORE, ME};

  void deliver(protocol::StoreLiveEvent event) {
    sync.handleEvent(event);
    ASSERT_TRUE(waitUntil([this] { return !host.reloading; }));
    QCoreApplication::processEvents();  // the handler's last steps after the reload
  }
  bool logged(const QString& text) const {
    return std::any_of(log.entries().begin(), log.entries().end(),
                       [&](const app::service::AppLogEntry& entry) { return entry.msg == text; });
  }
};

TEST_F(StoreLiveSyncTest, EventsThatAreNotNewsDoNothing) {
  const std::string mine = client.api.clientId().toStdString();
  const struct {
    const char* what;
    protocol::StoreLiveEvent event;
  } cases[] = {
      {"another store", {"s2", "11", "u-other", {}, {"put"}}},
      {"this program's own write", {STORE, "11", ME, {}, {"put"}, mine}},
      {"a revision already known", {STORE, "10", "u-other", {}, {"put"}}},
      {"an older revision", {STORE, "9", "u-other", {}, {"put"}}},
  };
  for (const auto& c : cases) {
    deliver(c.event);
    EXPECT_EQ(host.reloads, 0) << c.what;
    EXPECT_EQ(host.reviewRefreshes, 0) << c.what;
    EXPECT_TRUE(sync.notice().isEmpty()) << c.what;
  }
}

TEST_F(StoreLiveSyncTest, ANewerRevisionReloadsAndShowsTheNotice) {
  deliver({STORE, "11", "u-other", {}, {"replacePlan"}});
  EXPECT_EQ(host.reloads, 1);
  EXPECT_EQ(sync.notice(), "Piano aggiornato da un altro dispositivo");
  EXPECT_TRUE(logged("Sync remoto rev 11"));
  sync.dismissNotice();
  EXPECT_TRUE(sync.notice().isEmpty());
}

// The same account on another device writes under the same user id: only the
// client id tells this program's own writes apart.
TEST_F(StoreLiveSyncTest, TheSameAccountsWriteFromAnotherDeviceIsNews) {
  const struct {
    const char* what;
    std::string clientId;
  } cases[] = {{"another program of mine", "0d6c2b1a-another-device"}, {"a writer that named no client", ""}};
  int reloads = 0;
  for (const auto& c : cases) {
    host.revision = "10";
    deliver({STORE, "11", ME, {}, {"put"}, c.clientId});
    EXPECT_EQ(host.reloads, ++reloads) << c.what;
    EXPECT_EQ(sync.notice(), "Negozio aggiornato da un altro dispositivo") << c.what;
  }
}

TEST_F(StoreLiveSyncTest, WithoutAKnownRevisionEveryEventIsNewer) {
  host.revision.reset();
  deliver({STORE, "1", "u-other", {}, {"put"}});
  EXPECT_EQ(host.reloads, 1);
  EXPECT_EQ(sync.notice(), "Negozio aggiornato da un altro dispositivo");
}

TEST_F(StoreLiveSyncTest, EventsDuringAReloadAreDroppedNotQueued) {
  sync.handleEvent({STORE, "11", "u-other", {}, {"put"}});
  sync.handleEvent({STORE, "12", "u-other", {}, {"put"}});
  ASSERT_TRUE(waitUntil([this] { return !host.reloading; }));
  EXPECT_EQ(host.reloads, 1);
}

TEST_F(StoreLiveSyncTest, UnsavedEditsKeepTheLocalCopyAndShowTheSaveOrDiscardNotice) {
  host.unsaved = true;
  deliver({STORE, "11", "u-other", {}, {"patchProduct"}});
  EXPECT_EQ(host.reloads, 0);
  EXPECT_EQ(sync.notice(), "Negozio aggiornato da un altro dispositivo. Salva o scarta le modifiche locali.");
  EXPECT_TRUE(logged("Negozio aggiornato da un altro dispositivo (rev 11); modifiche locali non salvate"));
}

TEST_F(StoreLiveSyncTest, AFailedReloadIsLoggedAndTheNextEventTriesAgain) {
  host.failReload = true;
  deliver({STORE, "11", "u-other", {}, {"put"}});
  EXPECT_TRUE(logged("Sync remoto fallito: servizio giù"));
  EXPECT_TRUE(sync.notice().isEmpty());
  host.failReload = false;
  deliver({STORE, "12", "u-other", {}, {"put"}});
  EXPECT_EQ(host.reloads, 2);
}

TEST_F(StoreLiveSyncTest, IntegrationEventsRefreshTheReviewAndNeverShowANotice) {
  // Pending prices: only the review.
  deliver({STORE, "11", "integration", {}, {"integrationPricesPending"}});
  EXPECT_EQ(host.reviewRefreshes, 1);
  EXPECT_EQ(host.reloads, 0);

  // A catalogue push with unsaved edits: logged, not reloaded.
  host.unsaved = true;
  deliver({STORE, "11", "integration", {}, {"importProductsCatalog"}});
  EXPECT_TRUE(logged("Negozio aggiornato da integrazione (rev 11); modifiche locali non salvate"));
  EXPECT_EQ(host.reloads, 0);
  EXPECT_EQ(host.reviewRefreshes, 2);

  // Without them: reloaded, then the review.
  host.unsaved = false;
  deliver({STORE, "11", "integration", {}, {"importProductsCatalog"}});
  EXPECT_EQ(host.reloads, 1);
  EXPECT_TRUE(logged("Sync integrazione rev 11"));
  EXPECT_EQ(host.reviewRefreshes, 3);

  // A revision already known: only the review.
  deliver({STORE, "11", "integration", {}, {"importProductsCatalog"}});
  EXPECT_EQ(host.reloads, 1);
  EXPECT_EQ(host.reviewRefreshes, 4);
  EXPECT_TRUE(sync.notice().isEmpty());
}

// A service without keep-alives closes idle streams before sending a byte:
// each close is an orderly end, opened again at once (no back-off), and
// every stream after the first counts as a reconnection, so the provider
// catches up on what was written between two streams.
TEST(StoreLiveSyncQuietService, AClosedQuietStreamIsOpenedAgainAtOnceAndCaughtUp) {
  testing::ScriptedHttpResponder responder;
  responder.answer("/api/stores/s1/events", {200, "text/event-stream", ""});
  QNetworkAccessManager network;
  testing::ServiceClient client{network, QUrl(responder.baseUrl().toString() + "/api")};
  app::service::AppLog log;
  FakeHost host;
  StoreLiveSync sync{host, client.api, network, log, STORE, ME};
  int connected = 0;
  int reconnected = 0;
  QObject::connect(&sync, &StoreLiveSync::connected, [&connected] { ++connected; });
  QObject::connect(&sync, &StoreLiveSync::reconnected, [&reconnected] { ++reconnected; });
  sync.start();
  // The first back-off after a failure is 800 ms: three streams within it
  // show that none of the closes counted as one.
  EXPECT_TRUE(waitUntil([&] { return reconnected >= 2; }, std::chrono::milliseconds(700)));
  sync.stop();
  EXPECT_GE(responder.requests().size(), 3);
  EXPECT_EQ(connected, reconnected + 1);
  EXPECT_TRUE(log.entries().empty());  // no "Canale live: riconnessione…"
}

}  // namespace
}  // namespace lumaro::app::store
