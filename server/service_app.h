// The store service's API under /api: accounts, stores, snapshots with
// revisions, operations and the event stream.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "server/http_server.h"
#include "server/service_context.h"
#include "server/sign_in_guard.h"
#include "server/station_jobs.h"

namespace lumaro::server {

class ServiceData;
class EventHub;

struct ServiceConfig {
  std::string databasePath;
  bool opsEnabled = true;  // false: POST /stores/{id}/ops answers 404, as a service without it would
  std::function<std::int64_t()> nowMs;  // the clock; the system clock when empty
  std::int64_t stationStepMs = DEFAULT_STATION_STEP_MS;  // the length of one simulated station phase
  Scheduler schedule;  // runs delayed work (a station job's end) on the server's thread
  std::string secretKey;  // 32 bytes (see secret_key.h); empty: a random key for this run
  bool objectStorage = true;  // false: image presign answers 503 "Object storage non configurato"
  bool places = true;         // false: address search answers 503 "Places non configurato"
  SignInGuardSettings signIn;  // when failed sign-ins make an account or address wait
  std::size_t maxStreamsPerUser = 16;  // open event streams of one account; more are answered 429
};

class ServiceApp {
 public:
  ServiceApp(ServiceConfig config, std::ostream& log);
  ~ServiceApp();

  // Runs on the server's thread; never throws.
  // `peer`: the address it came from (sign-in tries are counted per address).
  HttpReply handle(const HttpRequest& request, const boost::asio::ip::address& peer);
  // The server's gate: on the header alone, the route's body limit, and a
  // refusal for a body sent without the sign-in or token its route needs.
  HttpAdmission admit(const HttpRequest& header);

  // The demo data (see demo_seed.h) and, when it was created now, an
  // integration token for the store with the online station. Returns whether it created the data.
  bool seedDemo(std::string_view password, std::int64_t nowMs);

  // The address clients reach the service at (for image URLs); set once the port is known.
  void setPublicUrl(std::string url);

  ServiceData& data();
  EventHub& events();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumaro::server
