// Delayed tasks on an io_context with steady timers, all cancelled at once
// when the service stops (a pending task must not keep the server running).
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <list>

#include "server/service_context.h"

namespace lumaro::server {

class AsioScheduler {
 public:
  explicit AsioScheduler(boost::asio::io_context& io) : io_(io) {}
  // Both are used on the io_context's thread; the scheduler must outlive its tasks.
  Scheduler scheduler();
  void cancelAll();

 private:
  boost::asio::io_context& io_;
  std::list<boost::asio::steady_timer> timers_;
  bool stopped_ = false;
};

}  // namespace lumaro::server
