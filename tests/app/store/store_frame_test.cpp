// Entering and leaving a store through its session and frame, against the
// real service: the frame's states, the save before leaving, and the
// question when that save fails.
#include "app/store/store_frame_controller.h"

#include <QNetworkAccessManager>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/service/store_api.h"
#include "app/store/store_session_controller.h"
#include "support/await_task.h"
#include "support/running_service.h"
#include "support/service_client.h"
#include "support/wait_until.h"

namespace lumaro::storedata {
namespace {

using testing::awaitTask;
using testing::waitUntil;

constexpr char SHARED_STORE[] = "Marelo Market Milano";

struct Program {
  QNetworkAccessManager network;
  testing::ServiceClient client;
  service::AppLog log;
  QTemporaryDir dir;
  QSettings qsettings{dir.filePath("settings.ini"), QSettings::IniFormat};
  service::QSettingsLocalSettings settings{qsettings};
  service::AccountState account{client.api, settings, log, "/"};
  service::OwnedTasks lasting{log};
  StoreSessionController sessions;

  Program(const QUrl& base, bool reducedMotion)
      : client(network, base), sessions({client.api, network, account, log, lasting}, reducedMotion) {
    awaitTask(account.signIn(testing::DEMO_OWNER, testing::DEMO_PASSWORD));
    if (!account.isAuthenticated()) throw std::runtime_error("sign-in failed");
  }
  QString storeId() const {
    for (const auto& store : account.stores()) {
      if (store.name == SHARED_STORE) return QString::fromStdString(store.id);
    }
    throw std::runtime_error("the shared demo store is missing");
  }
  StoreDataProvider* enter() {
    account.enterStore(storeId());
    if (!waitUntil([this] { return sessions.provider() && sessions.provider()->bootState() == StoreStates::BootState::Ready; })) {
      throw std::runtime_error("the store did not load");
    }
    return sessions.provider();
  }
  bool logged(const QString& text) const {
    return std::any_of(log.entries().begin(), log.entries().end(),
                       [&](const service::AppLogEntry& entry) { return entry.msg == text; });
  }
  // The first product's department and id.
  std::pair<std::string, std::string> firstProduct() const {
    const auto& snapshot = *sessions.provider()->snapshot();
    for (const auto& [repartoId, products] : snapshot.productsByReparto->entries()) {
      if (!products->empty()) return {repartoId, products->front()->id};
    }
    throw std::runtime_error("the store has no products");
  }
};

TEST(StoreFrameTest, TheFailedSaveQuestionHasItsExactText) {
  EXPECT_EQ(StoreFrameController::failedSaveQuestion("Rete non raggiungibile"),
            "Salvataggio non riuscito.\n\nRete non raggiungibile\n\n"
            "OK = esci comunque (perdi le modifiche non salvate)\nAnnulla = resta nel negozio e riprova");
  EXPECT_EQ(StoreFrameController::failedSaveQuestion(""),
            "Salvataggio non riuscito.\n\nSalvataggio non riuscito\n\n"
            "OK = esci comunque (perdi le modifiche non salvate)\nAnnulla = resta nel negozio e riprova");
}

TEST(StoreFrameTest, TheFrameOpensAfterItsTransitionOrWhenUnlocked) {
  StoreFrameController frame;
  EXPECT_EQ(frame.state(), "entering");
  EXPECT_FALSE(frame.frameReady());
  frame.unlockFrame();
  EXPECT_EQ(frame.state(), "open");

  StoreFrameController timed;
  ASSERT_TRUE(waitUntil([&] { return timed.frameReady(); }, std::chrono::seconds(5)));

  StoreFrameController still;
  still.setReducedMotion(true);
  EXPECT_EQ(still.state(), "open");
}

class StoreSessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service = std::make_unique<testing::RunningService>(); }
  static void TearDownTestSuite() { service.reset(); }
  static inline std::unique_ptr<testing::RunningService> service;
};

TEST_F(StoreSessionTest, EachStoreEntryGetsAFreshProviderAndLeavingDropsIt) {
  Program program(service->apiBase(), true);
  EXPECT_EQ(program.sessions.provider(), nullptr);
  QPointer<StoreDataProvider> first = program.enter();
  EXPECT_EQ(first->storeId(), program.storeId());
  EXPECT_EQ(program.account.storeName(), SHARED_STORE);

  StoreFrameController frame;
  frame.setReducedMotion(true);
  frame.setAccount(&program.account);
  frame.setProvider(first);
  EXPECT_TRUE(first->showWorkspace());

  const auto [repartoId, productId] = program.firstProduct();
  first->updateProductPrice(repartoId, productId, "8,88 €");
  awaitTask(program.account.requestExitStore());  // the frame's routine: save, then leave at once
  EXPECT_TRUE(program.account.storeSessionId() == std::nullopt);
  EXPECT_TRUE(waitUntil([&] { return first.isNull(); }));
  const auto saved = awaitTask(service::apiLoadStore(program.client.api, program.storeId()));
  EXPECT_EQ(saved.snapshot.productsByReparto->find(repartoId)->get()->front()->price, "8,88 €");

  auto* second = program.enter();
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(second->saveStatus(), store::SaveStatus::saved);
}

TEST_F(StoreSessionTest, AnOlderProviderGoingAwayLeavesTheNewerOnesSaveRegistered) {
  Program program(service->apiBase(), true);
  const StoreDataProvider::Services services{program.client.api, program.network, program.account, program.log,
                                             program.lasting};
  auto older = std::make_unique<StoreDataProvider>(services, program.storeId(), StoreDataProvider::Options{});
  StoreDataProvider newer(services, program.storeId(), {.saveDebounceMs = 60'000});
  ASSERT_TRUE(waitUntil([&] { return older->bootState() == StoreStates::BootState::Ready &&
                                       newer.bootState() == StoreStates::BootState::Ready; }));
  older.reset();

  const auto before = newer.revision();
  const auto& products = *newer.snapshot()->productsByReparto->entries().front().second;
  newer.updateProductPrice(newer.snapshot()->productsByReparto->entries().front().first, products.front()->id,
                           "4,56 €");
  awaitTask(program.account.flushPendingSave());  // what leaving the store runs first
  EXPECT_EQ(newer.saveStatus(), store::SaveStatus::saved);
  EXPECT_NE(newer.revision(), before);
}

TEST_F(StoreSessionTest, AScriptErrorInTheStoresViewsIsTheStoresFailure) {
  Program program(service->apiBase(), true);
  const auto error = [](const char* url, const char* description) {
    QQmlError e;
    e.setUrl(QUrl(url));
    e.setLine(12);
    e.setDescription(description);
    return e;
  };
  program.sessions.reportViewErrors({error("qrc:/qt/qml/Lumaro/Store/StoreWorkspace.qml", "TypeError: x is null")});

  auto* provider = program.enter();
  QSignalSpy failures(provider, &StoreDataProvider::viewFailed);
  const struct {
    const char* url;
    const char* description;
    bool failure;
  } cases[] = {
      {"qrc:/qt/qml/Lumaro/Hub/HubView.qml", "TypeError: x is null", false},
      {"qrc:/qt/qml/Lumaro/Store/StoreWorkspace.qml", "Binding loop detected for property \"width\"", false},
      {"qrc:/qt/qml/Lumaro/Store/StoreWorkspace.qml", "ReferenceError: prezzo is not defined", true},
  };
  for (const auto& c : cases) {
    failures.clear();
    program.sessions.reportViewErrors({error(c.url, c.description)});
    EXPECT_EQ(failures.size(), c.failure ? 1 : 0) << c.url << " " << c.description;
  }
  ASSERT_EQ(failures.size(), 1);
  EXPECT_EQ(failures.front().at(0).toString(), "ReferenceError: prezzo is not defined");
  EXPECT_TRUE(failures.front().at(1).toString().contains("StoreWorkspace.qml:12"));
}

TEST(StoreFrameServiceTest, AFailedFinalSaveAsksAndTheUserStaysOrLeavesWithoutSaving) {
  testing::RunningService service;
  Program program(service.apiBase(), true);
  QPointer<StoreDataProvider> provider = program.enter();
  StoreFrameController frame;
  frame.setReducedMotion(true);
  frame.setAccount(&program.account);
  frame.setProvider(provider);

  service.stop();
  const auto [repartoId, productId] = program.firstProduct();
  provider->updateProductPrice(repartoId, productId, "1,23 €");
  awaitTask(program.account.requestExitStore());
  const QString question = frame.confirmText();
  ASSERT_TRUE(question.startsWith("Salvataggio non riuscito.\n\nSalvataggio negozio non riuscito: ")) << question.toStdString();
  EXPECT_TRUE(question.endsWith("\n\nOK = esci comunque (perdi le modifiche non salvate)\n"
                                "Annulla = resta nel negozio e riprova"));

  // "Annulla": the store stays open and the user can try again.
  frame.stayInStore();
  EXPECT_TRUE(frame.confirmText().isEmpty());
  EXPECT_EQ(program.account.storeSessionIdText(), program.storeId());
  EXPECT_FALSE(program.account.isStoreClosing());
  awaitTask(program.account.requestExitStore());
  EXPECT_FALSE(frame.confirmText().isEmpty());

  // "OK": leaves without saving, and nothing is sent on the way out.
  frame.leaveWithoutSaving();
  ASSERT_TRUE(waitUntil([&] { return !program.account.storeSessionId().has_value(); }));
  EXPECT_TRUE(waitUntil([&] { return provider.isNull(); }));
  EXPECT_TRUE(program.logged("Uscita forzata: modifiche non salvate scartate"));
  testing::spinFor(std::chrono::milliseconds(300));
  EXPECT_FALSE(std::any_of(program.log.entries().begin(), program.log.entries().end(),
                           [](const service::AppLogEntry& e) { return e.msg.startsWith("Salvataggio in chiusura"); }));
}

}  // namespace
}  // namespace lumaro::storedata
