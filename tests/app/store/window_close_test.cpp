// Closing the window with a store open, as the window manager asks it (and as
// SIGTERM does through the same request), against the real service: the last
// edits reach the service before the window closes; a failed or too slow save
// asks whether to close anyway; with nothing unsaved the window closes at once.
#include "app/store/window_close_guard.h"

#include <QSignalSpy>
#include <QWindow>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

#include "app/host/termination_requests.h"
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

// The program's window, guarded as the program's main guards it.
struct GuardedWindow {
  QWindow window;
  WindowCloseGuard guard;
  host::TerminationRequests terminations;
  // Whether the store still had unsaved edits when the window went.
  std::optional<bool> unsavedWhenClosed;

  explicit GuardedWindow(StoreSessionController& sessions) : guard(window, sessions) {
    QObject::connect(&terminations, &host::TerminationRequests::requested, &window, &QWindow::close);
    QObject::connect(&window, &QWindow::visibleChanged, &window, [this, &sessions](bool visible) {
      if (!visible) unsavedWhenClosed = sessions.provider() && sessions.provider()->hasUnsavedEdits();
    });
    window.resize(1280, 800);
    window.show();
  }
  bool closed() const { return !window.isVisible(); }
};

// A store open in a guarded window with a price edit that cannot be saved:
// the service went away before it.
struct UnsavableEdit {
  testing::RunningService service;
  Program program{service.apiBase(), /*reducedMotion=*/true};
  StoreDataProvider* provider = program.enter();
  GuardedWindow guarded{program.sessions};
  views::ConfirmPrompt* prompt = program.sessions.prompt();

  explicit UnsavableEdit(const char* price) {
    const auto [repartoId, productId] = program.firstProduct();
    service.stop();
    provider->updateProductPrice(repartoId, productId, price);
  }
};

struct CloseRequestCase {
  const char* name;
  std::function<void(GuardedWindow&)> request;
};

// The window manager's request reaches the window as a close event; SIGTERM becomes the same request.
const CloseRequestCase REQUESTS[] = {
    {"window_manager", [](GuardedWindow& w) { w.window.close(); }},
    {"sigterm", [](GuardedWindow&) { ::raise(SIGTERM); }},
};

class WindowCloseTest : public ::testing::TestWithParam<CloseRequestCase> {};

TEST_P(WindowCloseTest, TheLastEditReachesTheServiceBeforeTheWindowCloses) {
  testing::RunningService service;
  Program program(service.apiBase(), /*reducedMotion=*/true);
  auto* provider = program.enter();
  GuardedWindow guarded(program.sessions);
  const auto [repartoId, productId] = program.firstProduct();

  auto* flow = program.sessions.leaveFlow();
  bool spinnerShown = false;
  QObject::connect(flow, &LeaveStoreFlow::stageChanged, flow, [&] { spinnerShown |= flow->savingBeforeClose(); });

  provider->updateProductPrice(repartoId, productId, "7,77 €");
  ASSERT_TRUE(provider->isSaveTimerRunning());  // well within the 400 ms pause
  GetParam().request(guarded);
  ASSERT_TRUE(waitUntil([&] { return guarded.closed(); }, std::chrono::seconds(5)));
  EXPECT_TRUE(spinnerShown);  // the save went first, with the spinner
  EXPECT_EQ(guarded.unsavedWhenClosed, false);
  EXPECT_EQ(program.savedPrice(repartoId, productId), "7,77 €");
  EXPECT_TRUE(program.storeOpen());  // the window closes with the store in it
}

TEST_P(WindowCloseTest, AFailedSaveAsksAnnullaKeepsTheWindowAndOkClosesIt) {
  UnsavableEdit store("6,66 €");
  auto& [service, program, provider, guarded, prompt] = store;
  GetParam().request(guarded);
  ASSERT_TRUE(waitUntil([&] { return prompt->open(); }));
  EXPECT_TRUE(prompt->question().startsWith("Salvataggio non riuscito.\n\nSalvataggio negozio non riuscito: "))
      << prompt->question().toStdString();
  EXPECT_FALSE(program.sessions.leaveFlow()->savingBeforeClose());  // the question, not the spinner
  EXPECT_FALSE(guarded.closed());

  // "Annulla": the window and the store stay, and closing can be asked again.
  prompt->reject();
  ASSERT_TRUE(waitUntil([&] { return program.sessions.leaveFlow()->stage() == LeaveStoreFlow::Stage::Idle; }));
  testing::spinFor(std::chrono::milliseconds(100));
  EXPECT_FALSE(guarded.closed());
  EXPECT_TRUE(program.storeOpen());
  EXPECT_TRUE(program.sessions.provider()->hasUnsavedEdits());

  // "OK": the window closes without saving.
  GetParam().request(guarded);
  ASSERT_TRUE(waitUntil([&] { return prompt->open(); }));
  prompt->accept();
  ASSERT_TRUE(waitUntil([&] { return guarded.closed(); }));

  // The edits were let go: the store's end sends nothing.
  QPointer<StoreDataProvider> ending = provider;
  awaitTask(program.account.exitStore());
  ASSERT_TRUE(waitUntil([&] { return ending.isNull(); }));
  testing::spinFor(std::chrono::milliseconds(300));
  EXPECT_FALSE(program.loggedStartingWith("Salvataggio in chiusura"));
}

INSTANTIATE_TEST_SUITE_P(Requests, WindowCloseTest, ::testing::ValuesIn(REQUESTS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowCloseGuardTest, WithNoStoreOrNothingUnsavedTheWindowClosesAtOnce) {
  testing::RunningService service;
  Program program(service.apiBase(), /*reducedMotion=*/true);
  {
    GuardedWindow hub(program.sessions);
    EXPECT_TRUE(hub.window.close());
    EXPECT_TRUE(hub.closed());
  }
  program.enter();
  GuardedWindow store(program.sessions);
  EXPECT_TRUE(store.window.close());
  EXPECT_TRUE(store.closed());
}

TEST(WindowCloseGuardTest, ASaveTooSlowIsWaitedForAtMostItsBoundWithTheSpinnerThenAsks) {
  testing::RunningService service;
  Program program(service.apiBase(), /*reducedMotion=*/true);
  auto* provider = program.enter();
  testing_support::StoreViewsWindow view(testing_support::STORE_SESSION, program.sessions, program.account);
  WindowCloseGuard guard(*view.window(), program.sessions);
  auto* prompt = program.sessions.prompt();
  auto* flow = program.sessions.leaveFlow();
  flow->setCloseSaveBoundMs(300);
  const auto [repartoId, productId] = program.firstProduct();

  service.pause();  // the save is sent and never answered
  provider->updateProductPrice(repartoId, productId, "5,55 €");
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_FALSE(view.window()->close());
  EXPECT_TRUE(flow->savingBeforeClose());
  EXPECT_NE(view.showing("Salvataggio…"), nullptr);  // the loading card's spinner over the store
  ASSERT_TRUE(waitUntil([&] { return prompt->open(); }, std::chrono::seconds(3)));
  EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(290));
  EXPECT_EQ(prompt->question(), LeaveStoreFlow::failedSaveQuestion(
                                    "Salvataggio negozio non riuscito: il servizio non ha risposto in tempo"));
  EXPECT_EQ(view.showing("Salvataggio…"), nullptr);  // the question instead
  EXPECT_TRUE(view.window()->isVisible());
  prompt->accept();
  EXPECT_TRUE(waitUntil([&] { return !view.window()->isVisible(); }));
  service.resume();
}

TEST(WindowCloseGuardTest, ClosingWhileLeavingsQuestionIsOpenClosesOnOk) {
  UnsavableEdit store("4,44 €");
  auto& [service, program, provider, guarded, prompt] = store;
  program.account.requestExit();  // "Torna al hub", whose save fails
  ASSERT_TRUE(waitUntil([&] { return prompt->open(); }));
  EXPECT_FALSE(guarded.window.close());  // the open question decides
  EXPECT_TRUE(prompt->open());
  prompt->accept();
  EXPECT_TRUE(waitUntil([&] { return guarded.closed(); }));
}

// ---- SIGTERM --------------------------------------------------------------------------------

TEST(TerminationRequestsTest, SigtermBecomesARequestAndThePreviousHandlerComesBack) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction original {};
  ::sigaction(SIGTERM, &ignore, &original);
  {
    host::TerminationRequests requests;
    QSignalSpy spy(&requests, &host::TerminationRequests::requested);
    ::raise(SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return spy.size() == 1; }));
    ::raise(SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return spy.size() == 2; }));
  }
  struct sigaction after {};
  ::sigaction(SIGTERM, &original, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
}

}  // namespace
}  // namespace lumaro::app::store
