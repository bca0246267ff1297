// A Scheduler that runs its tasks on an io_context with steady timers.
#pragma once

#include <boost/asio/io_context.hpp>

#include "server/service_context.h"

namespace lumaro::server {

// The io_context must outlive every task scheduled through it.
Scheduler asioScheduler(boost::asio::io_context& io);

}  // namespace lumaro::server
