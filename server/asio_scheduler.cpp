#include "server/asio_scheduler.h"

#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <memory>

namespace lumaro::server {

Scheduler asioScheduler(boost::asio::io_context& io) {
  return [&io](std::int64_t delayMs, std::function<void()> task) {
    auto timer = std::make_shared<boost::asio::steady_timer>(io, std::chrono::milliseconds(delayMs));
    // The timer keeps itself alive until it fires; a stopped io_context drops it.
    timer->async_wait([timer, task = std::move(task)](const boost::system::error_code& error) {
      if (!error) task();
    });
  };
}

}  // namespace lumaro::server
