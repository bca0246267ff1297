// Coroutines kept by their owner: kept until they end, an escaped failure
// written to the app log, nothing written once the owner has gone.
#include "app/service/owned_tasks.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <stdexcept>

#include "support/wait_until.h"

namespace lumaro::service {
namespace {

using testing::waitUntil;

QCoro::Task<void> after(int ms, bool& done, const char* failure = nullptr) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(ms);
  co_await timer;
  done = true;
  if (failure) throw std::runtime_error(failure);
}

QCoro::Task<void> failingAtOnce() {
  throw std::runtime_error("rete assente");
  co_return;
}

TEST(OwnedTasksTest, KeepsEachTaskUntilItEndsAndLogsWhatEscapes) {
  AppLog log;
  OwnedTasks tasks(log);
  bool quick = false;
  bool slow = false;
  bool failing = false;
  tasks.start(after(10, quick), "Rapido");
  tasks.start(after(80, slow), "Lento");
  tasks.start(after(20, failing, "salvataggio rifiutato"), "Salvataggio non riuscito");
  tasks.start(failingAtOnce(), "Subito");
  EXPECT_EQ(tasks.running(), 3u);  // the one that failed at once has ended
  ASSERT_TRUE(waitUntil([&] { return tasks.running() == 0; }));
  EXPECT_TRUE(quick && slow && failing);

  ASSERT_EQ(log.entries().size(), 2);
  EXPECT_EQ(log.entries()[0].msg, "Subito: rete assente");
  EXPECT_EQ(log.entries()[1].msg, "Salvataggio non riuscito: salvataggio rifiutato");
  EXPECT_EQ(log.entries()[1].level, "err");
}

TEST(OwnedTasksTest, ATaskEndingAfterItsOwnerWentLogsNothing) {
  AppLog log;
  bool done = false;
  {
    OwnedTasks tasks(log);
    tasks.start(after(20, done, "troppo tardi"), "Uscita");
  }
  ASSERT_TRUE(waitUntil([&] { return done; }));
  testing::spinFor(std::chrono::milliseconds(20));
  EXPECT_TRUE(log.entries().isEmpty());
}

}  // namespace
}  // namespace lumaro::service
