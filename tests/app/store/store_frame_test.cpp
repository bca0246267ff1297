// Entering and leaving a store through its session, its leave flow and (on
// the desktop) its frame, against the real service: the frame's states, the
// save before leaving, and the question when that save fails, in both
// layouts.
#include "app/store/store_frame_controller.h"

#include <QSignalSpy>
#include <boost/json/array.hpp>
#include <gtest/gtest.h>

#include "app/service/store_api.h"
#include "app/store/store_session_controller.h"
#include "app/store/store_view_failure.h"
#include "app/store/window_close_guard.h"
#include "app/views/window_layout.h"
#include "signed_in_program.h"
#include "store_views_window.h"
#include "support/await_task.h"
#include "support/running_service.h"
#include "support/wait_until.h"

namespace lumaro::app::store {
namespace {

using testing::awaitTask;
using testing::waitUntil;

using Program = testing_support::SignedInProgram;
using testing_support::SHARED_STORE;
using testing_support::STORE_SESSION;

// Throws once, from the first emission of `signal`, as a faulty listener would.
template <class Sender, class Signal, class Failure>
void failOnce(Sender* sender, Signal signal, Failure failure) {
  // The flag sits behind a shared pointer because the lambda's own copies are const: it can still
  // be cleared through the pointer, and it lives as long as the connection does.
  auto armed = std::make_shared<bool>(true);
  QObject::connect(sender, signal, sender, [armed, failure] {
    // Later emissions pass through untouched, so a test can make the first attempt to leave fail
    // and then leave the same store normally. The flag is cleared before the throw, since nothing
    // after the throw would run.
    if (!*armed) return;
    *armed = false;
    // What is thrown is a copy with the type given by the caller, so passing 42 really throws an
    // int, which a handler for std::exception does not catch.
    throw failure;
  });
}

// The open store's session as the window shows it in the desktop layout.
constexpr char DESKTOP_FRAME[] =
    "Repeater {\n"
    "  model: window.sessions.provider !== null ? 1 : 0\n"
    "  delegate: StoreFrame { width: window.width; height: window.height; sessions: window.sessions;"
    " account: window.account }\n"
    "}";

// The store's views alone, with one more of the shared confirmation dialogs
// inside them, and an item of the screen around them: `brokenInside` takes
// the dialog's prompt away, `brokenOutside` breaks the item's binding.
constexpr char SESSION_WITH_DIALOG[] =
    "StoreSession {\n"
    "  anchors.fill: parent; reducedMotion: true\n"
    "  provider: window.sessions.provider; sessions: window.sessions; account: window.account\n"
    "  ConfirmDialog { prompt: window.brokenInside ? null : window.sessions.prompt }\n"
    "}\n"
    "Item { visible: window.brokenOutside ? window.missing.open : true }";

// Finds the controller that the QML frame made for itself, by asking every item of the window in
// turn. Returns null when no item has one, so callers assert on the result before using it. The
// pointer is borrowed and dies with the view.
StoreFrameController* frameControllerIn(const testing_support::StoreViewsWindow& view) {
  for (auto* item : view.items()) {
    // Looking at direct children only means the item that matches is the controller's own parent.
    // LayoutSwitchTest relies on this when it casts the controller's parent to the frame's item to
    // read opacity and scale.
    if (auto* controller = item->findChild<StoreFrameController*>(QString(), Qt::FindDirectChildrenOnly)) return controller;
  }
  return nullptr;
}

TEST(StoreFrameTest, TheFailedSaveQuestionHasItsExactText) {
  EXPECT_EQ(LeaveStoreFlow::failedSaveQuestion("Rete non raggiungibile"),
            "Salvataggio non riuscito.\n\nRete non raggiungibile\n\n"
            "OK = esci comunque (perdi le modifiche non salvate)\nAnnulla = resta nel negozio e riprova");
  // With no reason given, the middle paragraph falls back to the general phrase without its full
  // stop, so the text still has three parts.
  EXPECT_EQ(LeaveStoreFlow::failedSaveQuestion(""),
            "Salvataggio non riuscito.\n\nSalvataggio non riuscito\n\n"
            "OK = esci comunque (perdi le modifiche non salvate)\nAnnulla = resta nel negozio e riprova");
}

// Three separate controllers cover the three ways into Open: an explicit unlock, the passing of
// time, and reduced motion. A controller that is already open could not show the other two.
TEST(StoreFrameTest, TheFrameOpensAfterItsTransitionOrWhenUnlocked) {
  using State = StoreFrameController::State;
  StoreFrameController frame;
  EXPECT_EQ(frame.state(), State::Entering);
  EXPECT_FALSE(frame.frameReady());
  EXPECT_EQ(frame.transitionMs(), StoreFrameController::TRANSITION_MS);
  frame.unlockFrame();
  EXPECT_EQ(frame.state(), State::Open);

  StoreFrameController timed;
  // Nothing unlocks this one, so only its own timing can open it. The five seconds are an upper
  // bound for slow machines, not the expected duration.
  ASSERT_TRUE(waitUntil([&] { return timed.frameReady(); }, std::chrono::seconds(5)));

  StoreFrameController still;
  // The switch to reduced motion takes effect inside the setter: the state is read on the next
  // line, with no event loop run in between.
  still.setReducedMotion(true);
  EXPECT_EQ(still.state(), State::Open);
  EXPECT_EQ(still.transitionMs(), 0);
}

TEST(StoreFrameTest, TheWindowsWidthChoosesThePhoneLayout) {
  // The edges matter here. The phone range ends at 767 inclusive, so 767.5 already counts as
  // desktop, and a width of 0 counts as desktop too rather than as a very narrow phone.
  const struct {
    double width;
    bool phone;
  } cases[] = {{0, false}, {320, true}, {767, true}, {767.5, false}, {768, false}, {1280, false}};
  for (const auto& c : cases) EXPECT_EQ(app::views::isPhoneLayout(c.width), c.phone) << c.width;
}

// One service is started for the whole suite, so prices saved by one test are still there in the
// next. Tests on this fixture must not stop the service; those that need it down start their own.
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
  // QPointer turns null when its object is destroyed, which is how the test later sees that
  // leaving really dropped the provider and the flow.
  QPointer<StoreDataProvider> first = program.enter();
  QPointer<LeaveStoreFlow> flow = program.sessions.leaveFlow();
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(first->storeId(), program.storeId());
  EXPECT_EQ(program.account.storeName(), SHARED_STORE);

  StoreFrameController frame;
  frame.setReducedMotion(true);
  // The frame works from both objects: the provider for what it shows and the flow for the way
  // out. Both belong to the session just entered, so they are handed over again for each entry.
  frame.setProvider(first);
  frame.setLeaveFlow(flow);
  EXPECT_TRUE(first->showWorkspace());

  const auto [repartoId, productId] = program.firstProduct();
  first->updateProductPrice(repartoId, productId, "8,88 €");
  EXPECT_EQ(awaitTask(flow->run()), LeaveStoreFlow::Outcome::left);  // save, then leave at once
  EXPECT_FALSE(program.storeOpen());
  // Destruction is waited for rather than checked at once, because the objects may outlive the
  // moment the store closes by some turns of the event loop.
  EXPECT_TRUE(waitUntil([&] { return first.isNull() && flow.isNull(); }));
  // The price is read back from the service, not from the provider, so it proves that the save
  // arrived before the store was left.
  const auto saved = awaitTask(app::service::apiLoadStore(program.client.api, program.storeId()));
  EXPECT_EQ(saved.snapshot.productsByReparto->find(repartoId)->get()->front()->price, "8,88 €");

  // A new provider may receive the address of the freed one, so comparing pointers would prove
  // nothing. The test checks instead that the new session has its own flow and starts with nothing
  // left to save.
  auto* second = program.enter();
  EXPECT_NE(second, nullptr);
  EXPECT_NE(program.sessions.leaveFlow(), nullptr);
  EXPECT_EQ(second->saveStatus(), lumaro::store::SaveStatus::saved);
}

TEST_F(StoreSessionTest, AnOlderProviderGoingAwayLeavesTheNewerStoresLeaveFlowSavingItsOwnEdits) {
  Program program(service->apiBase(), true);
  // This provider is built by hand, outside the sessions controller, but on the same account and
  // for the same store as the one entered below. That gives two live providers sharing one
  // account.
  auto older = std::make_unique<StoreDataProvider>(
      StoreDataProvider::Services{program.client.api, program.network, program.account, program.log,
                                  program.lasting},
      program.storeId(), StoreDataProvider::Options{});
  ASSERT_TRUE(waitUntil([&] { return older->bootState() == StoreStates::BootState::Ready; }));
  auto* newer = program.enter();
  // The order is the point of the test: the older provider goes away after the newer one has been
  // set up. If its destruction also removed what the newer one had registered, the exit below
  // would leave without saving 4,56 €.
  older.reset();

  // Taken before the edit, so that a different revision on the service at the end shows that a
  // save was made, besides the price itself.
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
  // No store is open yet, so the same kind of error that counts further down is ignored here.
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
  // A report counts only when it comes from the store's own views and is a script error, not a
  // binding loop warning. The case that counts must stay last: the spy is cleared on each turn,
  // and the checks after the loop read what the last turn left in it.
  for (const auto& c : cases) {
    failures.clear();
    program.sessions.reportViewErrors({error(c.url, c.description)});
    EXPECT_EQ(failures.size(), c.failure ? 1 : 0) << c.url << " " << c.description;
  }
  ASSERT_EQ(failures.size(), 1);
  EXPECT_EQ(failures.front().at(0).toString(), "ReferenceError: prezzo is not defined");
  // The second argument is the place of the error, built from the URL and the line number 12 set
  // in the helper above.
  EXPECT_TRUE(failures.front().at(1).toString().contains("StoreWorkspace.qml:12"));

  // The error card shows it, the app log keeps it, and "Riprova" leaves the store.
  EXPECT_EQ(program.sessions.viewFailure(), "ReferenceError: prezzo is not defined");
  EXPECT_TRUE(program.logged("Store crash: ReferenceError: prezzo is not defined"));
  program.sessions.leaveFlow()->startLeavingDiscarding();
  ASSERT_TRUE(waitUntil([&] { return !program.storeOpen(); }));
  EXPECT_EQ(program.sessions.viewFailure(), "");
  EXPECT_TRUE(program.logged("Uscita forzata: modifiche non salvate scartate"));
}

TEST_F(StoreSessionTest, AScriptErrorOfASharedComponentInsideTheStoreIsTheStoresFailure) {
  Program program(service->apiBase(), true);
  program.enter();
  testing_support::StoreViewsWindow view(SESSION_WITH_DIALOG, program.sessions, program.account,
                                         "property bool brokenInside: false\n  property bool brokenOutside: false");
  ASSERT_EQ(program.sessions.viewFailure(), "");

  // The screen around the store's views is none of the store's business.
  view.window()->setProperty("brokenOutside", true);
  // Nothing is expected to happen, so there is no condition to wait for. A short fixed wait gives
  // a wrongly reported failure the time to appear.
  testing::spinFor(std::chrono::milliseconds(50));
  EXPECT_EQ(program.sessions.viewFailure(), "");

  // Setting the flag makes the dialog's prompt null, so its bindings read properties of null and
  // raise a TypeError. The dialog's file is not among the store's own views, so its URL alone
  // would not tie the error to the store.
  view.window()->setProperty("brokenInside", true);
  ASSERT_TRUE(waitUntil([&] { return program.sessions.viewFailure() != ""; }));
  EXPECT_TRUE(program.sessions.viewFailure().startsWith("TypeError: Cannot read property")) << program.sessions.viewFailure().toStdString();
  EXPECT_TRUE(std::any_of(program.log.entries().begin(), program.log.entries().end(), [](const auto& entry) {
    return entry.msg.contains("/Lumaro/Views/ConfirmDialog.qml") && entry.level == app::service::LogLevel::error;
  }));
  EXPECT_NE(view.showing("Errore nel negozio"), nullptr);
}

TEST(StoreViewCallTest, AFailureThrownUnderACallOfTheStoresViewsReachesTheErrorCard) {
  testing::RunningService service;
  Program program(service.apiBase(), true);
  auto* provider = program.enter();
  testing_support::StoreViewsWindow view(STORE_SESSION, program.sessions, program.account);
  auto* prompt = program.sessions.prompt();
  // The service goes down after the store has been entered and before the edit, so the store opens
  // normally but the save on leaving cannot succeed and the question appears.
  service.stop();
  const auto [repartoId, productId] = program.firstProduct();
  provider->updateProductPrice(repartoId, productId, "2,34 €");
  program.account.requestExit();
  ASSERT_TRUE(waitUntil([&] { return prompt->open(); }));

  // "Annulla" in the store's dialog calls the prompt, and a listener of its answer fails.
  failOnce(prompt, &app::views::ConfirmPrompt::answered, std::runtime_error("Risposta non registrata"));
  QQuickItem* annulla = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (annulla = view.showing("Annulla")) != nullptr; }));
  // A real click goes through the dialog's QML handler, so the exception is thrown beneath a call
  // made by the view. Calling the prompt from the test would throw straight into the test instead.
  view.click(annulla);
  ASSERT_TRUE(waitUntil([&] { return program.sessions.viewFailure() != ""; }));
  EXPECT_EQ(program.sessions.viewFailure(), "Risposta non registrata");
  EXPECT_TRUE(program.logged("Store crash: Risposta non registrata"));
  EXPECT_NE(view.showing("Errore nel negozio"), nullptr);
  // The answer itself was given: the user stays in the store.
  EXPECT_TRUE(waitUntil([&] { return program.sessions.leaveFlow()->stage() == LeaveStoreFlow::Stage::Idle; }));
  EXPECT_TRUE(program.storeOpen());
}

TEST(StoreViewFailureTest, TheLogLinesAndTheCardsText) {
  EXPECT_EQ(viewFailureLogLines("TypeError: x", ""), QStringList{"Store crash: TypeError: x"});
  const QString longWhere(500, QLatin1Char('w'));
  // The place goes on a second line cut to 400 characters, here from 500. With an empty place, as
  // above, there is no second line at all.
  EXPECT_EQ(viewFailureLogLines("TypeError: x", longWhere),
            (QStringList{"Store crash: TypeError: x", QString(400, QLatin1Char('w'))}));
  EXPECT_EQ(viewFailureText(""), "Qualcosa è andato storto");
  EXPECT_EQ(viewFailureText("TypeError: x"), "TypeError: x");
}

// ---- leaving in each layout ----------------------------------------------------------------

struct LayoutCase {
  // Becomes the suffix of the test's name, so it must be unique in the list and made of letters,
  // digits and underscores only.
  const char* name;
  // Must agree with the flag below: 1280 is above the phone limit of 767 and gets the frame, 700
  // is below it and does not. The first layout test checks this agreement.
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
  // On the phone the frame is left unconnected and takes no part, so leaving has no fade to wait
  // for.
  if (c.frame) {
    frame.setProvider(provider);
    frame.setLeaveFlow(program.sessions.leaveFlow());
    // Opens the frame at once instead of waiting for its entrance, so that the exit starts from
    // Open.
    frame.unlockFrame();
  }
  // Created after entering, so it counts only the changes made by leaving.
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
  // The edit comes after the service has stopped, so no save of this price can have succeeded by
  // the time the user leaves.
  const auto [repartoId, productId] = program.firstProduct();
  provider->updateProductPrice(repartoId, productId, "1,23 €");
  program.account.requestExit();  // "Torna al hub"
  ASSERT_TRUE(waitUntil([&] { return prompt->open(); }));
  const QString question = prompt->question();
  // Only the start and the end of the question are compared. The middle carries the connection
  // error, whose wording is not fixed here.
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
  // The edit is still unsaved and the service still down, so a second attempt must run the whole
  // flow again and reach the same question.
  program.account.requestExit();
  ASSERT_TRUE(waitUntil([&] { return prompt->open(); }));

  // "OK": leaves without saving, and nothing is sent on the way out.
  prompt->accept();
  ASSERT_TRUE(waitUntil([&] { return !program.storeOpen(); }));
  EXPECT_TRUE(waitUntil([&] { return provider.isNull(); }));
  EXPECT_TRUE(program.logged("Uscita forzata: modifiche non salvate scartate"));
  // A save sent late would show up only in the log, so the test leaves time for one before
  // checking that it is absent.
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
  // Two ways out meet here: the first is still waiting for its answer when the second leaves
  // without saving. Closing the store must also end that wait.
  ASSERT_TRUE(waitUntil([&] { return !program.storeOpen(); }));
  EXPECT_FALSE(prompt->open());
  // Gives the withdrawn question time to do harm: a late continuation of the first attempt must
  // neither open the prompt again nor bring the store back.
  testing::spinFor(std::chrono::milliseconds(100));
  EXPECT_FALSE(program.storeOpen());
  EXPECT_FALSE(prompt->open());
}

INSTANTIATE_TEST_SUITE_P(Layouts, LeaveStoreLayoutTest,
                         ::testing::Values(LayoutCase{"desktop_frame", 1280, true}, LayoutCase{"phone", 700, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StoreConflictLeaveTest, LeavingWhenTheLastSaveMeetsAConflictKeepsTheStoreAndSendsNoStaleSave) {
  testing::RunningService service;
  Program owner(service.apiBase(), /*reducedMotion=*/true);
  // A second user on the same service, with an account and a log of its own, so that its change
  // reaches the first program only through the service.
  Program member(service.apiBase(), /*reducedMotion=*/true, 1280, testing::DEMO_MEMBER);
  auto* provider = owner.enter();
  testing_support::StoreViewsWindow view(STORE_SESSION, owner.sessions, owner.account);
  auto* prompt = owner.sessions.prompt();
  const auto [repartoId, productId] = owner.firstProduct();

  // An edit not yet saved, and meanwhile another operator reprices the same product.
  provider->updateProductPrice(repartoId, productId, "9,99 €");
  // Changes are sent against a known revision, so the member loads the store first to learn the
  // current one.
  const auto before = awaitTask(app::service::apiLoadStore(member.client.api, owner.storeId()));
  // The nested braces build an array with a single object in it: a list of key and value pairs
  // becomes a JSON object, and the patch inside is another.
  boost::json::array ops{{{"op", "patchProduct"}, {"productId", productId}, {"patch", {{"price", "0,55 €"}}}}};
  // This must finish before the owner leaves. It moves the service past the revision that the
  // owner's edit is based on, which is what makes the owner's save a conflict.
  awaitTask(app::service::apiStoreOps(member.client.api, owner.storeId(), ops, before.snapshotRevision));

  // "Torna al hub": the save is refused, and leaving asks instead of leaving.
  owner.account.requestExit();
  ASSERT_TRUE(waitUntil([&] { return prompt->open(); }));
  EXPECT_TRUE(prompt->question().startsWith("Salvataggio non riuscito.\n\nSalvataggio negozio non riuscito: "))
      << prompt->question().toStdString();
  EXPECT_TRUE(provider->hasConflict());
  EXPECT_TRUE(owner.storeOpen());

  // "Annulla": the store stays, with the conflict dialog to decide.
  prompt->reject();
  ASSERT_TRUE(waitUntil([&] { return owner.sessions.leaveFlow()->stage() == LeaveStoreFlow::Stage::Idle; }));
  EXPECT_TRUE(owner.storeOpen());
  EXPECT_NE(view.showing("Il negozio è cambiato"), nullptr);
  EXPECT_NE(view.showing(provider->reapplyButtonText()), nullptr);

  // Closing the window asks the same; "OK" closes it without saving.
  WindowCloseGuard guard(*view.window(), owner.sessions);
  // The guard refuses the close event while there is something to ask, so close() returns false
  // and the window stays until the question is answered.
  EXPECT_FALSE(view.window()->close());
  ASSERT_TRUE(waitUntil([&] { return prompt->open(); }));
  prompt->accept();
  ASSERT_TRUE(waitUntil([&] { return !view.window()->isVisible(); }));

  // The store's end sends no stale save: the other operator's price stays.
  QPointer<StoreDataProvider> ending = provider;
  // Closing the window did not end the session by itself, so the test ends it here. This is the
  // last moment at which the discarded 9,99 € could still be sent.
  awaitTask(owner.account.exitStore());
  ASSERT_TRUE(waitUntil([&] { return ending.isNull(); }));
  testing::spinFor(std::chrono::milliseconds(300));
  EXPECT_FALSE(std::any_of(owner.log.entries().begin(), owner.log.entries().end(),
                           [](const app::service::AppLogEntry& e) { return e.msg.startsWith("Salvataggio in chiusura"); }));
  EXPECT_EQ(owner.savedPrice(repartoId, productId), "0,55 €");
}

// ---- a failure on the way out -------------------------------------------------------------

enum class LeavePath { goodSave, failedSaveThenOk, errorCard };
// The step that fails. Each value stands for a signal sent during that step, whose listener
// throws.
enum class Fault { unexpectedSaveFailure, markingClosing, closingTheSession };

struct LeaveFailureCase {
  const char* name;
  LeavePath path;
  Fault fault;
};

class LeaveFailureTest : public ::testing::TestWithParam<LeaveFailureCase> {};

TEST_P(LeaveFailureTest, TheFrameComesBackOpenAndTheFlowIdle) {
  const auto& c = GetParam();
  testing::RunningService service;
  Program program(service.apiBase(), /*reducedMotion=*/true);
  auto* provider = program.enter();
  // Closing the store destroys the flow, and in one case the fault comes after that. The QPointer
  // lets the wait below accept either a flow that is gone or one that is idle.
  QPointer<LeaveStoreFlow> flow = program.sessions.leaveFlow();
  StoreFrameController frame;
  frame.setReducedMotion(true);
  frame.setProvider(provider);
  frame.setLeaveFlow(flow);
  auto* prompt = program.sessions.prompt();
  const auto [repartoId, productId] = program.firstProduct();

  if (c.path == LeavePath::failedSaveThenOk) service.stop();
  provider->updateProductPrice(repartoId, productId, "3,21 €");
  // The fault is armed after the edit. Otherwise a status change caused by the edit itself could
  // use up the single throw before leaving has begun.
  switch (c.fault) {
    case Fault::unexpectedSaveFailure:
      failOnce(provider, &StoreDataProvider::saveStatusChanged, 42);  // not even a std::exception
      break;
    case Fault::markingClosing:
      failOnce(&program.account, &app::service::AccountState::storeClosingChanged, std::runtime_error("guasto"));
      break;
    case Fault::closingTheSession:
      failOnce(&program.account, &app::service::AccountState::storeSessionChanged, std::runtime_error("guasto"));
      break;
  }

  switch (c.path) {
    case LeavePath::goodSave:
      program.account.requestExit();
      break;
    case LeavePath::failedSaveThenOk:
      program.account.requestExit();
      ASSERT_TRUE(waitUntil([&] { return prompt->open(); }));
      prompt->accept();
      break;
    case LeavePath::errorCard:
      flow->startLeavingDiscarding();
      break;
  }
  if (c.fault == Fault::unexpectedSaveFailure) {
    // A save that fails in an unknown way is a failed save: the question, then "Annulla".
    ASSERT_TRUE(waitUntil([&] { return prompt->open(); }));
    // An int carries no message, so the question is the one for an empty reason.
    EXPECT_EQ(prompt->question(), LeaveStoreFlow::failedSaveQuestion(""));
    prompt->reject();
  } else {
    // These faults come after the save or the choice to discard, so they are logged with their
    // message instead of being asked about.
    EXPECT_TRUE(waitUntil([&] { return program.logged("Uscita dal negozio non riuscita: guasto"); }));
  }

  ASSERT_TRUE(waitUntil([&] { return flow.isNull() || flow->stage() == LeaveStoreFlow::Stage::Idle; }));
  EXPECT_EQ(frame.state(), StoreFrameController::State::Open);
  EXPECT_TRUE(frame.frameReady());
  EXPECT_FALSE(program.account.isStoreClosing());
  if (c.fault == Fault::closingTheSession) {
    EXPECT_FALSE(program.storeOpen());  // it failed after the store had closed
    // The provider went with the store, so the checks below, which use it, must not run.
    return;
  }

  // Still in the store, which can be left again.
  ASSERT_TRUE(program.storeOpen());
  EXPECT_TRUE(provider->showWorkspace());
  // Only this path stopped the service. The edit is still unsaved, so without the restart the
  // second exit would end in the question again.
  if (c.path == LeavePath::failedSaveThenOk) service.restart();
  // The faulty listener has already thrown its one exception, so this exit runs undisturbed. The
  // prompt staying closed shows that the save went through.
  program.account.requestExit();
  EXPECT_TRUE(waitUntil([&] { return !program.storeOpen(); }));
  EXPECT_FALSE(prompt->open());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LeaveFailureTest,
    ::testing::Values(LeaveFailureCase{"save_fails_unexpectedly", LeavePath::goodSave, Fault::unexpectedSaveFailure},
                      LeaveFailureCase{"departure_fails_after_a_good_save", LeavePath::goodSave, Fault::markingClosing},
                      LeaveFailureCase{"leaving_fails_after_a_good_save", LeavePath::goodSave, Fault::closingTheSession},
                      LeaveFailureCase{"departure_fails_after_ok", LeavePath::failedSaveThenOk, Fault::markingClosing},
                      LeaveFailureCase{"departure_fails_from_the_error_card", LeavePath::errorCard, Fault::markingClosing}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the workspace on screen while leaving and across layouts -----------------------------

TEST_F(StoreSessionTest, WhileTheFrameFadesOutTheWorkspaceStaysDrawn) {
  // Reduced motion is off because the test needs a fade that lasts long enough to look at.
  Program program(service->apiBase(), /*reducedMotion=*/false);
  auto* provider = program.enter();
  testing_support::StoreViewsWindow view(DESKTOP_FRAME, program.sessions, program.account);
  auto* frame = frameControllerIn(view);
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(waitUntil([&] { return provider->showWorkspace(); }));
  ASSERT_NE(view.showing("Torna al hub"), nullptr);

  program.account.requestExit();
  ASSERT_TRUE(waitUntil([&] { return program.sessions.leaveFlow()->stage() == LeaveStoreFlow::Stage::Departing; }));
  EXPECT_EQ(frame->state(), StoreFrameController::State::Exiting);
  // Half-way through the fade the workspace is still the one drawn, not the loading card.
  testing::spinFor(std::chrono::milliseconds(StoreFrameController::TRANSITION_MS / 2));
  ASSERT_TRUE(program.storeOpen());
  EXPECT_TRUE(provider->showWorkspace());
  EXPECT_NE(view.showing("Torna al hub"), nullptr);
  EXPECT_EQ(view.showing(provider->loadingMessage()), nullptr);
  EXPECT_TRUE(waitUntil([&] { return !program.storeOpen(); }));
}

struct LayoutSwitchCase {
  const char* name;
  // The first width is also the one the program starts with, so it decides the layout in which the
  // store is entered. The last must be a desktop width, since the test ends by looking at the
  // frame.
  std::vector<double> widths;  // the window's widths after entering, in turn
};

class LayoutSwitchTest : public ::testing::TestWithParam<LayoutSwitchCase> {};

TEST_P(LayoutSwitchTest, TheOpenStoreComesBackInItsFrameWithoutItsEntrance) {
  const auto& c = GetParam();
  testing::RunningService service;
  Program program(service.apiBase(), /*reducedMotion=*/false, c.widths.front());
  auto* provider = program.enter();
  if (!program.sessions.phoneLayout()) {
    // A store entered on the desktop makes its entrance.
    testing_support::StoreViewsWindow entering(DESKTOP_FRAME, program.sessions, program.account);
    auto* frame = frameControllerIn(entering);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->state(), StoreFrameController::State::Entering);
    EXPECT_FALSE(program.sessions.storeEntered());
    ASSERT_TRUE(waitUntil([&] { return frame->state() == StoreFrameController::State::Open; }));
  }
  ASSERT_TRUE(waitUntil([&] { return provider->showWorkspace(); }));
  // For the desktop case the steps are 1280, 767 and 768: one pixel below the limit gives the
  // phone layout and the next pixel brings the frame back. Setting the first width again changes
  // nothing.
  for (const double width : c.widths) program.sessions.setWindowWidth(width);
  ASSERT_FALSE(program.sessions.phoneLayout());
  // This also holds for a store entered on the phone, which never had a frame, so widening the
  // window does not play an entrance in the middle of the work.
  EXPECT_TRUE(program.sessions.storeEntered());

  testing_support::StoreViewsWindow again(DESKTOP_FRAME, program.sessions, program.account);
  auto* frame = frameControllerIn(again);
  ASSERT_NE(frame, nullptr);
  QSignalSpy changes(frame, &StoreFrameController::stateChanged);
  EXPECT_EQ(frame->state(), StoreFrameController::State::Open);
  auto* frameItem = qobject_cast<QQuickItem*>(frame->parent());
  ASSERT_NE(frameItem, nullptr);
  EXPECT_EQ(frameItem->opacity(), 1.0);
  EXPECT_EQ(frameItem->scale(), 1.0);
  EXPECT_TRUE(provider->showWorkspace());
  // Waits past the longest delay the controller works with, so that a leftover entrance timer
  // would have fired and shown up as a state change.
  testing::spinFor(std::chrono::milliseconds(StoreFrameController::SAFETY_MS + 100));
  EXPECT_EQ(changes.size(), 0);
  EXPECT_NE(again.showing("Torna al hub"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutSwitchTest,
    ::testing::Values(LayoutSwitchCase{"entered_on_the_phone_then_widened", {700, 1280}},
                      LayoutSwitchCase{"entered_on_the_desktop_narrowed_and_widened", {1280, 767, 768}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumaro::app::store
