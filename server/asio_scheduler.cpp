/*
 * Runs delayed tasks from steady timers kept in a list, whose iterators stay valid while other
 * timers come and go.
 */
#include "server/asio_scheduler.h"

#include <chrono>

namespace lumaro::server {

Scheduler AsioScheduler::scheduler() {
  return [this](std::int64_t delayMs, std::function<void()> task) {
    if (stopped_) return;
    auto timer = timers_.emplace(timers_.end(), io_, std::chrono::milliseconds(delayMs));
    timer->async_wait([this, timer, task = std::move(task)](const boost::system::error_code& error) {
      // A timer that expired just before cancelAll still reports no error, so stopped_ is checked
      // too.
      const auto run = !error && !stopped_;
      timers_.erase(timer);
      if (run) task();
    });
  };
}

void AsioScheduler::cancelAll() {
  stopped_ = true;
  for (auto& timer : timers_) timer.cancel();
}

}  // namespace lumaro::server
