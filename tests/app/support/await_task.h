// Runs the event loop until a coroutine finishes and hands back its result or
// rethrows its failure. (QCoro::waitFor in 0.8 never returns when the
// coroutine throws.) A coroutine still running after `timeout` fails the test.
#pragma once

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <exception>
#include <gtest/gtest.h>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <type_traits>

namespace lumaro::testing {

template <typename T>
struct TaskOutcome {
  std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
  std::exception_ptr error;
  bool done = false;
};

template <typename T>
QCoro::Task<void> runToOutcome(QCoro::Task<T> task, TaskOutcome<T>& outcome, QEventLoop& loop) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
    } else {
      outcome.value.emplace(co_await std::move(task));
    }
  } catch (...) {
    outcome.error = std::current_exception();
  }
  outcome.done = true;
  loop.quit();
}

template <typename T>
T awaitTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  QEventLoop loop;
  TaskOutcome<T> outcome;
  auto runner = runToOutcome(std::move(task), outcome, loop);
  if (!outcome.done) {
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec();
  }
  if (!outcome.done) {
    ADD_FAILURE() << "the coroutine did not finish within " << timeout.count() << " ms";
    throw std::runtime_error("coroutine timed out");
  }
  if (outcome.error) std::rethrow_exception(outcome.error);
  if constexpr (!std::is_void_v<T>) return std::move(*outcome.value);
}

}  // namespace lumaro::testing
