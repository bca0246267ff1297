// What every group of routes needs from the service: its data, the event
// streams, the clock, the log, and a way to run work later on the server's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>

namespace lumaro::server {

class ServiceData;
class EventHub;

// The length of one phase of the simulated Base Station.
inline constexpr std::int64_t DEFAULT_STATION_STEP_MS = 1500;

// Runs `task` on the server's thread after `delayMs`; tasks must not throw.
using Scheduler = std::function<void(std::int64_t delayMs, std::function<void()> task)>;

struct ServiceContext {
  ServiceData& data;
  EventHub& hub;
  std::function<std::int64_t()> nowMs;
  std::ostream& log;
  Scheduler schedule;  // empty: nothing is scheduled, work waits for the next request
};

}  // namespace lumaro::server
