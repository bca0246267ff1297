// Entering and leaving a store through its session, its leave flow and (on
// the desktop) its frame, against the real service: the frame's states, the
// save before leaving, and the question when that save fails, in both
// layouts.
#include "app/store/store_frame_controller.h"

#include <QNetworkAccessManager>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/service/store_api.h"
#include "app/store/store_session_controller.h"
#include "app/store/store_view_failure.h"
#include "app/views/window_layout.h"
#include "support/await_task.h"
#include "support/running_service.h"
#include "support/service_client.h"
#include "support/wait_until.h"

namespace lumaro::app::store {
namespace {

using testing::awaitTask;
using testing::waitUntil;

constexpr char SHARED_STORE[] = "Marelo Market Milano";

struct Program {
  QNetworkAccessManager network;
  testing::ServiceClient client;
  app::service::AppLog log;
  QTemporaryDir dir;
  QSettings qsettings{dir.filePath("settings.ini"), QSettings::IniFormat};
  app::service::QSettingsLocalSettings settings{qsettings};
  app::service::AccountState account{client.api, settings, log, "/"};
  app::service::OwnedTasks lasting{log};
  StoreSessionController sessions;

  Program(const QUrl& base, bool reducedMotion, double windowWidth = 1280)
      : client(network, base), sessions({client.api, network, account, log, lasting}, reducedMotion) {
    sessions.setWindowWidth(windowWidth);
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
  bool storeOpen() const { return account.storeSessionId().has_value(); }
  bool logged(const QString& text) const {
    return std::any_of(log.entries().begin(), log.entries().end(),
                       [&](const app::service::AppLogEntry& entry) { return entry.msg == text; });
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
  EXPECT_EQ(LeaveStoreFlow::failedSaveQuestion("Rete non raggiungibile"),
            "Salvataggio non riuscito.\n\nRete non raggiungibile\n\n"
            "OK = esci comunque (perdi le modifiche non salvate)\nAnnulla = resta nel negozio e riprova");
  EXPECT_EQ(LeaveStoreFlow::failedSaveQuestion(""),
            "Salvataggio non riuscito.\n\nSalvataggio non riuscito\n\n"
            "OK = esci comunque (perdi le modifiche non salvate)\nAnnulla = resta nel negozio e riprova");
}

TEST(StoreFrameTest, TheFrameOpensAfterItsTransitionOrWhenUnlocked) {
  using State = StoreFrameController::State;
  StoreFrameController frame;
  EXPECT_EQ(frame.state(), State::Entering);
  EXPECT_FALSE(frame.frameReady());
  EXPECT_EQ(frame.transitionMs(), StoreFrameController::TRANSITION_MS);
  frame.unlockFrame();
  EXPECT_EQ(frame.state(), State::Open);

  StoreFrameController timed;
  ASSERT_TRUE(waitUntil([&] { return timed.frameReady(); }, std::chrono::seconds(5)));

  StoreFrameController still;
  still.setReducedMotion(true);
  EXPECT_EQ(still.state(), State::Open);
  EXPECT_EQ(still.transitionMs(), 0);
}

TEST(StoreFrameTest, TheWindowsWidthChoosesThePhoneLayout) {
  const struct {
    double width;
    bool phone;
  } cases[] = {{0, false}, {320, true}, {767, true}, {767.5, false}, {768, false}, {1280, false}};
  for (const auto& c : cases) EXPECT_EQ(app::views::isPhoneLayout(c.width), c.phone) << c.width;
}

class StoreSessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service = std::make_unique<testing::RunningService>(); }
  static void TearDownTestSuite() { service.reset(); }
  static inline std::unique_ptr<testing::RunningService> service;
};

TEST_F(StoreSessionTest, EachStoreEntryGetsAFreshProviderAndLeavingDropsIt) {
  Program program(service->apiBase(), true);
  EXPECT_EQ(program.sessions.loadingFadeMs(), 0);  // reduced motion
  EXPECT_EQ(program.sessions.provider(), nullptr);
  EXPECT_EQ(program.sessions.leaveFlow(), nullptr);
  QPointer<StoreDataProvider> first = program.enter();
  QPointer<LeaveStoreFlow> flow = program.sessions.leaveFlow();
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(first->storeId(), program.storeId());
  EXPECT_EQ(program.account.storeName(), SHARED_STORE);

  StoreFrameController frame;
  frame.setReducedMotion(true);
  frame.setProvider(first);
  frame.setLeaveFlow(flow);
  EXPECT_TRUE(first->showWorkspace());

  const auto [repartoId, productId] = program.firstProduct();
  first->updateProductPrice(repartoId, productId, "8,88 €");
  EXPECT_EQ(awaitTask(flow->run()), LeaveStoreFlow::Outcome::left);  // save, then leave at once
  EXPECT_FALSE(program.storeOpen());
  EXPECT_TRUE(waitUntil([&] { return first.isNull() && flow.isNull(); }));
  const auto saved = awaitTask(app::service::apiLoadStore(program.client.api, program.storeId()));
  EXPECT_EQ(saved.snapshot.productsByReparto->find(repartoId)->get()->front()->price, "8,88 €");

  auto* second = program.enter();
  EXPECT_NE(second, nullptr);
  EXPECT_NE(program.sessions.leaveFlow(), nullptr);
  EXPECT_EQ(second->saveStatus(), lumaro::store::SaveStatus::saved);
}

TEST_F(StoreSessionTest, AnOlderProviderGoingAwayLeavesTheNewerStoresLeaveFlowSavingItsOwnEdits) {
  Program program(service->apiBase(), true);
  auto older = std::make_unique<StoreDataProvider>(
      StoreDataProvider::Services{program.client.api, program.network, program.account, program.log,
                                  program.lasting},
      program.storeId(), StoreDataProvider::Options{});
  ASSERT_TRUE(waitUntil([&] { return older->bootState() == StoreStates::BootState::Ready; }));
  auto* newer = program.enter();
  older.reset();

  const auto before = newer->revision();
  const auto [repartoId, productId] = program.firstProduct();
  newer->updateProductPrice(repartoId, productId, "4,56 €");
  program.account.requestExit();  // "Torna al hub"
  ASSERT_TRUE(waitUntil([&] { return !program.storeOpen(); }));
  const auto saved = awaitTask(app::service::apiLoadStore(program.client.api, program.storeId()));
  EXPECT_EQ(saved.snapshot.productsByReparto->find(repartoId)->get()->front()->price, "4,56 €");
  EXPECT_NE(saved.snapshotRevision, before);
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
  EXPECT_EQ(program.sessions.viewFailure(), "");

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

  // The error card shows it, the app log keeps it, and "Riprova" leaves the store.
  EXPECT_EQ(program.sessions.viewFailure(), "ReferenceError: prezzo is not defined");
  EXPECT_TRUE(program.logged("Store crash: ReferenceError: prezzo is not defined"));
  program.sessions.leaveFlow()->startLeavingDiscarding();
  ASSERT_TRUE(waitUntil([&] { return !program.storeOpen(); }));
  EXPECT_EQ(program.sessions.viewFailure(), "");
  EXPECT_TRUE(program.logged("Uscita forzata: modifiche non salvate scartate"));
}

TEST(StoreViewFailureTest, TheLogLinesAndTheCardsText) {
  EXPECT_EQ(viewFailureLogLines("TypeError: x", ""), QStringList{"Store crash: TypeError: x"});
  const QString longWhere(500, QLatin1Char('w'));
  EXPECT_EQ(viewFailureLogLines("TypeError: x", longWhere),
            (QStringList{"Store crash: TypeError: x", QString(400, QLatin1Char('w'))}));
  EXPECT_EQ(viewFailureText(""), "Qualcosa è andato storto");
  EXPECT_EQ(viewFailureText("TypeError: x"), "TypeError: x");
}

// ---- leaving in each layout ----------------------------------------------------------------

struct LayoutCase {
  const char* name;
  double windowWidth;
  bool frame;  // the desktop layout shows the store in its frame
};

class LeaveStoreLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LeaveStoreLayoutTest, AfterAGoodSaveTheFrameFadesOutAndThePhoneLeavesAtOnce) {
  const auto& c = GetParam();
  testing::RunningService service;
  Program program(service.apiBase(), /*reducedMotion=*/false, c.windowWidth);
  EXPECT_EQ(program.sessions.phoneLayout(), !c.frame);
  EXPECT_EQ(program.sessions.loadingFadeMs(), StoreDataProvider::LOADING_FADE_MS);
  auto* provider = program.enter();
  StoreFrameController frame;
  if (c.frame) {
    frame.setProvider(provider);
    frame.setLeaveFlow(program.sessions.leaveFlow());
    frame.unlockFrame();
  }
  QSignalSpy closing(&program.account, &app::service::AccountState::storeClosingChanged);
  program.account.requestExit();
  if (c.frame) {
    ASSERT_TRUE(waitUntil([&] { return frame.state() == StoreFrameController::State::Exiting; }));
    EXPECT_TRUE(program.storeOpen());  // still fading out
    EXPECT_TRUE(program.account.isStoreClosing());
  }
  ASSERT_TRUE(waitUntil([&] { return !program.storeOpen(); }));
  EXPECT_FALSE(program.account.isStoreClosing());
  EXPECT_GE(closing.size(), 2);  // marked closing, then cleared
}

TEST_P(LeaveStoreLayoutTest, AFailedFinalSaveAsksAndTheUserStaysOrLeavesWithoutSaving) {
  const auto& c = GetParam();
  testing::RunningService service;
  Program program(service.apiBase(), /*reducedMotion=*/true, c.windowWidth);
  QPointer<StoreDataProvider> provider = program.enter();
  StoreFrameController frame;
  if (c.frame) {
    frame.setReducedMotion(true);
    frame.setProvider(provider);
    frame.setLeaveFlow(program.sessions.leaveFlow());
  }
  auto* prompt = program.sessions.prompt();

  service.stop();
  const auto [repartoId, productId] = program.firstProduct();
  provider->updateProductPrice(repartoId, productId, "1,23 €");
  program.account.requestExit();  // "Torna al hub"
  ASSERT_TRUE(waitUntil([&] { return prompt->open(); }));
  const QString question = prompt->question();
  ASSERT_TRUE(question.startsWith("Salvataggio non riuscito.\n\nSalvataggio negozio non riuscito: "))
      << question.toStdString();
  EXPECT_TRUE(question.endsWith("\n\nOK = esci comunque (perdi le modifiche non salvate)\n"
                                "Annulla = resta nel negozio e riprova"));
  EXPECT_TRUE(std::any_of(program.log.entries().begin(), program.log.entries().end(), [](const auto& e) {
    return e.msg.startsWith("Salvataggio finale fallito: Salvataggio negozio non riuscito: ") &&
           e.level == app::service::LogLevel::error;
  }));
  if (c.frame) EXPECT_EQ(frame.state(), StoreFrameController::State::Open);  // no fade-out while asking

  // "Annulla": the store stays open and the user can try again.
  prompt->reject();
  ASSERT_TRUE(waitUntil([&] { return program.sessions.leaveFlow()->stage() == LeaveStoreFlow::Stage::Idle; }));
  EXPECT_FALSE(prompt->open());
  EXPECT_EQ(program.account.storeSessionIdText(), program.storeId());
  EXPECT_FALSE(program.account.isStoreClosing());
  program.account.requestExit();
  ASSERT_TRUE(waitUntil([&] { return prompt->open(); }));

  // "OK": leaves without saving, and nothing is sent on the way out.
  prompt->accept();
  ASSERT_TRUE(waitUntil([&] { return !program.storeOpen(); }));
  EXPECT_TRUE(waitUntil([&] { return provider.isNull(); }));
  EXPECT_TRUE(program.logged("Uscita forzata: modifiche non salvate scartate"));
  testing::spinFor(std::chrono::milliseconds(300));
  EXPECT_FALSE(std::any_of(program.log.entries().begin(), program.log.entries().end(),
                           [](const app::service::AppLogEntry& e) { return e.msg.startsWith("Salvataggio in chiusura"); }));
}

TEST_P(LeaveStoreLayoutTest, LeavingTheStoreWhileTheQuestionIsOpenWithdrawsIt) {
  const auto& c = GetParam();
  testing::RunningService service;
  Program program(service.apiBase(), /*reducedMotion=*/true, c.windowWidth);
  auto* provider = program.enter();
  auto* prompt = program.sessions.prompt();
  service.stop();
  const auto [repartoId, productId] = program.firstProduct();
  provider->updateProductPrice(repartoId, productId, "1,24 €");
  program.account.requestExit();
  ASSERT_TRUE(waitUntil([&] { return prompt->open(); }));

  // The store's error card's "Riprova" leaves while the question is open.
  program.sessions.leaveFlow()->startLeavingDiscarding();
  ASSERT_TRUE(waitUntil([&] { return !program.storeOpen(); }));
  EXPECT_FALSE(prompt->open());
  testing::spinFor(std::chrono::milliseconds(100));
  EXPECT_FALSE(program.storeOpen());
  EXPECT_FALSE(prompt->open());
}

INSTANTIATE_TEST_SUITE_P(Layouts, LeaveStoreLayoutTest,
                         ::testing::Values(LayoutCase{"desktop_frame", 1280, true}, LayoutCase{"phone", 700, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumaro::app::store
