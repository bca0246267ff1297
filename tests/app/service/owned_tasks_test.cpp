// The owner of coroutines started without being awaited: kept until they end,
// escaped failures written to the log, their requests cancelled and the rest
// let go safely when the owner ends first.
#include "app/service/owned_tasks.h"

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>

#include "app/service/api_client.h"
#include "fake_secret_store.h"
#include "support/stalled_server.h"
#include "support/wait_until.h"

namespace lumaro::app::service {
namespace {

using testing::waitUntil;

// Waits for the test to fire `gate` (none: ends at once), marks `ended`, then
// fails as `fail` says.
QCoro::Task<void> work(QTimer* gate, bool& ended, std::function<void()> fail = {}) {
  if (gate) co_await qCoro(gate, &QTimer::timeout);
  ended = true;
  if (fail) fail();
}

// A gate the test opens when it chooses.
struct Gate {
  QTimer timer;
  Gate() { timer.setSingleShot(true); }
  void open() { timer.start(0); }
};

// The entries as "err <message>", "ok <message>" or "info <message>".
QStringList messages(const AppLog& log) {
  QStringList out;
  for (const auto& entry : log.entries()) {
    const char* level = entry.level == LogLevel::error ? "err "
                        : entry.level == LogLevel::ok  ? "ok "
                                                       : "info ";
    out << level + entry.msg;
  }
  return out;
}

TEST(OwnedTasksTest, KeepsATaskUntilItEndsAndNothingLonger) {
  for (const bool waits : {false, true}) {
    AppLog log;
    OwnedTasks tasks(log);
    Gate gate;
    bool ended = false;
    tasks.start(work(waits ? &gate.timer : nullptr, ended), "Prova");
    EXPECT_EQ(tasks.running(), waits ? 1u : 0u) << waits;
    EXPECT_EQ(ended, !waits);
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return tasks.running() == 0; })) << waits;
    EXPECT_TRUE(ended) << waits;
    EXPECT_TRUE(log.entries().isEmpty()) << waits;
  }
}

TEST(OwnedTasksTest, AFailureThatEscapesIsLoggedUnderTheTasksLabel) {
  const struct {
    const char* what;
    std::function<void()> fail;
    const char* logged;
  } cases[] = {
      {"a message", [] { throw std::runtime_error("servizio giù"); }, "err Prova: servizio giù"},
      {"an empty message", [] { throw std::runtime_error(""); }, "err Prova: errore sconosciuto"},
      {"not an exception", [] { throw 42; }, "err Prova: errore sconosciuto"},
  };
  for (const auto& c : cases) {
    for (const bool waits : {false, true}) {
      AppLog log;
      OwnedTasks tasks(log);
      Gate gate;
      bool ended = false;
      tasks.start(work(waits ? &gate.timer : nullptr, ended, c.fail), "Prova");
      gate.open();
      ASSERT_TRUE(waitUntil([&] { return tasks.running() == 0; })) << c.what;
      EXPECT_TRUE(ended) << c.what;
      EXPECT_EQ(messages(log), QStringList{c.logged}) << c.what << (waits ? " after a wait" : " at once");
    }
  }
}

TEST(OwnedTasksTest, TasksOutliveTheirOwnerWithoutTouchingIt) {
  AppLog log;
  Gate gate;
  bool quiet = false;
  bool failing = false;
  {
    OwnedTasks tasks(log);
    tasks.start(work(&gate.timer, quiet), "Prova");
    tasks.start(work(&gate.timer, failing, [] { throw std::runtime_error("dopo"); }), "Prova");
    EXPECT_EQ(tasks.running(), 2u);
  }
  gate.open();
  ASSERT_TRUE(waitUntil([&] { return quiet && failing; }));
  testing::spinFor(std::chrono::milliseconds(20));
  EXPECT_TRUE(log.entries().isEmpty());
}

// What a task that awaits a request did, as its owner would see it.
struct RequestTrace {
  bool sent = false;
  bool answered = false;  // went on after the request
  bool failed = false;    // its failure handler ran, which touches the owner
  bool ended = false;     // its frame is gone
};

struct EndMarker {
  bool& ended;
  ~EndMarker() { ended = true; }
};

QCoro::Task<void> askStalledService(ApiClient& api, const CancelToken& cancel, RequestTrace& trace) {
  const EndMarker marker{trace.ended};
  try {
    trace.sent = true;
    auto fetching = api.apiFetch("/stores", {.cancel = &cancel});
    co_await std::move(fetching);
    trace.answered = true;
  } catch (const std::exception&) {
    trace.failed = true;
  }
}

TEST(OwnedTasksTest, TheOwnersEndCancelsTheRequestsOfItsTasks) {
  testing::StalledServer stalled;
  testing::FakeSecretStore secrets;
  ApiTokenStore tokens{secrets, [](const QString&) {}};
  QNetworkAccessManager network;
  ApiClient api{network, stalled.apiBase(), tokens};  // the usual 30 s time-out
  AppLog log;
  RequestTrace traces[2];
  Gate gate;
  bool waitingElsewhere = false;
  {
    OwnedTasks tasks(log);
    for (auto& trace : traces) tasks.start(askStalledService(api, tasks.cancellation(), trace), "Prova");
    tasks.start(work(&gate.timer, waitingElsewhere), "Prova");
    ASSERT_TRUE(waitUntil([&] { return stalled.acceptedCount() == 2; }));
    EXPECT_EQ(tasks.running(), 3u);
    EXPECT_FALSE(tasks.cancellation().isCancelled());
  }
  // Ended with their owner, past their failure handlers.
  for (const auto& trace : traces) {
    EXPECT_TRUE(trace.sent);
    EXPECT_TRUE(trace.ended);
    EXPECT_FALSE(trace.answered);
    EXPECT_FALSE(trace.failed);
  }
  // A task awaiting something else goes on alone.
  EXPECT_FALSE(waitingElsewhere);
  gate.open();
  ASSERT_TRUE(waitUntil([&] { return waitingElsewhere; }));
  testing::spinFor(std::chrono::milliseconds(20));
  EXPECT_TRUE(log.entries().isEmpty());
}

TEST(OwnedTasksTest, ATaskCancelledByAnotherTokenIsNoFailure) {
  AppLog log;
  OwnedTasks tasks(log);
  Gate gate;
  bool ended = false;
  tasks.start(work(&gate.timer, ended, [] { throw Cancelled{}; }), "Prova");
  gate.open();
  ASSERT_TRUE(waitUntil([&] { return tasks.running() == 0; }));
  EXPECT_TRUE(ended);
  EXPECT_TRUE(log.entries().isEmpty());
}

TEST(OwnedTasksTest, ManyTasksEachLeaveWhenTheyEnd) {
  AppLog log;
  OwnedTasks tasks(log);
  Gate first;
  Gate second;
  bool ended[3] = {false, false, false};
  tasks.start(work(&first.timer, ended[0]), "Prova");
  tasks.start(work(&second.timer, ended[1]), "Prova");
  tasks.start(work(nullptr, ended[2]), "Prova");
  EXPECT_EQ(tasks.running(), 2u);
  second.open();
  ASSERT_TRUE(waitUntil([&] { return ended[1]; }));
  EXPECT_EQ(tasks.running(), 1u);
  EXPECT_FALSE(ended[0]);
  first.open();
  ASSERT_TRUE(waitUntil([&] { return tasks.running() == 0; }));
  EXPECT_TRUE(ended[0]);
}

}  // namespace
}  // namespace lumaro::app::service
