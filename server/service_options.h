// lumaro-service settings: command-line flags, each also readable from a
// LUMARO_SERVICE_* environment variable (the flag wins).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/service_context.h"

namespace lumaro::server {

// The demo accounts' password unless --demo-password says otherwise. It is
// public (the README gives it): demo data is for trying the product.
inline constexpr std::string_view DEFAULT_DEMO_PASSWORD = "lumaro-demo";

struct ServiceOptions {
  enum class Action { Serve, ShowHelp, ShowVersion, Fail };
  Action action = Action::Serve;
  std::string listenHost = "127.0.0.1";
  std::uint16_t listenPort = 8787;  // 0 picks a free port
  std::string dataDir = "lumaro-data";
  bool demo = false;  // seed the demo accounts and stores (once)
  std::string demoPassword{DEFAULT_DEMO_PASSWORD};
  bool opsEnabled = true;
  bool objectStorage = true;  // false: presign answers 503, as a service without object storage
  bool places = true;         // false: address search answers "Places non configurato"
  std::int64_t stationStepMs = DEFAULT_STATION_STEP_MS;
  // The key that encrypts integration tokens and signs upload URLs, as hex;
  // none: the key file in the data directory (created on first start).
  std::optional<std::string> secretKeyHex;
  // The address clients reach the service at; none: http://HOST:PORT of --listen.
  std::optional<std::string> publicUrl;
  // What one client may take from the service (see the README's settings).
  std::int64_t bodyBudgetMb = 512;        // request bodies being read at once, by declared length
  std::optional<std::int64_t> maxConnections;  // none: from the descriptor limit (defaultMaxConnections)
  std::int64_t maxStreamsPerUser = 16;    // open event streams of one account
  std::int64_t headerTimeoutMs = 5'000;   // for a request's header (and between a body's bytes)
  std::int64_t keepAliveMs = 30'000;      // for the next request on a kept-alive connection
  std::int64_t bodyMinRate = 8 * 1024;    // bytes a second a body must keep up after the first header time-out
  std::int64_t writeTimeoutMs = 30'000;   // for a client that reads nothing of an answer
  std::int64_t signInFreeFailures = 5;    // failed sign-ins in a row before an account or address waits
  std::int64_t signInMaxWaitS = 900;      // the longest such wait
  std::string message;  // the reason for Fail
};

// Below the descriptor limit `maxFiles`, with room for event streams (as many
// again) and the database: (maxFiles - 64) / 2, at least 8.
std::int64_t defaultMaxConnections(std::int64_t maxFiles);

inline constexpr std::string_view SERVICE_USAGE =
    "Usage: lumaro-service [options]\n"
    "\n"
    "Lumaro's store service: accounts, stores, snapshots and their live events, station jobs,\n"
    "the inbound integration, documents, images, address search and design previews.\n"
    "\n"
    "Options (each also read from the environment variable in brackets):\n"
    "  --listen HOST:PORT   address to listen on, port 0 picks a free one\n"
    "                       [LUMARO_SERVICE_LISTEN] (default 127.0.0.1:8787)\n"
    "  --data DIR           database and stored files [LUMARO_SERVICE_DATA] (default ./lumaro-data)\n"
    "  --demo               create the demo accounts and stores when missing [LUMARO_SERVICE_DEMO=1]\n"
    "  --demo-password PW   the demo accounts' password [LUMARO_SERVICE_DEMO_PASSWORD]\n"
    "                       (default lumaro-demo)\n"
    "  --no-ops             answer 404 to store operations, as a service without them\n"
    "                       [LUMARO_SERVICE_NO_OPS=1]\n"
    "  --no-object-storage  answer 503 to image presign requests (clients use the local upload)\n"
    "                       [LUMARO_SERVICE_NO_OBJECT_STORAGE=1]\n"
    "  --no-places          answer \"Places non configurato\" to address searches [LUMARO_SERVICE_NO_PLACES=1]\n"
    "  --station-step-ms N  length of one phase of the simulated Base Station\n"
    "                       [LUMARO_SERVICE_STATION_STEP_MS] (default 1500)\n"
    "  --secret-key HEX     64 hex digits: encrypts integration tokens, signs upload URLs\n"
    "                       [LUMARO_SERVICE_SECRET_KEY] (default: DIR/secret.key, created once)\n"
    "  --public-url URL     address clients reach the service at, for media URLs\n"
    "                       [LUMARO_SERVICE_PUBLIC_URL] (default http://HOST:PORT of --listen)\n"
    "  --max-connections N  open connections serving requests; event streams have as many\n"
    "                       besides [LUMARO_SERVICE_MAX_CONNECTIONS] (default: below the descriptor limit)\n"
    "  --max-streams-per-user N  open event streams of one account [LUMARO_SERVICE_MAX_STREAMS_PER_USER] (16)\n"
    "  --header-timeout-ms N  time for a request's header [LUMARO_SERVICE_HEADER_TIMEOUT_MS] (5000)\n"
    "  --keep-alive-ms N    time a kept-alive connection waits for its next request\n"
    "                       [LUMARO_SERVICE_KEEP_ALIVE_MS] (30000)\n"
    "  --body-min-rate N    bytes a second a request body must keep up [LUMARO_SERVICE_BODY_MIN_RATE] (8192)\n"
    "  --write-timeout-ms N time a client may read nothing of an answer [LUMARO_SERVICE_WRITE_TIMEOUT_MS] (30000)\n"
    "  --body-budget-mb N   memory for request bodies being read at once; beyond it requests\n"
    "                       are answered 503 [LUMARO_SERVICE_BODY_BUDGET_MB] (default 512)\n"
    "  --sign-in-free-failures N  failed sign-ins in a row before an account or address must wait,\n"
    "                       1 s and doubling [LUMARO_SERVICE_SIGN_IN_FREE_FAILURES] (5)\n"
    "  --sign-in-max-wait-s N  the longest wait [LUMARO_SERVICE_SIGN_IN_MAX_WAIT_S] (900)\n"
    "  --help               show this text\n"
    "  --version            print the version\n";

bool isSecretKeyHex(std::string_view text);

// `getenv` returns an environment variable's value, or none.
ServiceOptions parseServiceOptions(const std::vector<std::string_view>& args,
                                   const std::function<std::optional<std::string>(const char*)>& getenv);

}  // namespace lumaro::server
