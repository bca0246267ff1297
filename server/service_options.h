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
  std::string message;  // the reason for Fail
};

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
    "  --help               show this text\n"
    "  --version            print the version\n";

bool isSecretKeyHex(std::string_view text);

// `getenv` returns an environment variable's value, or none.
ServiceOptions parseServiceOptions(const std::vector<std::string_view>& args,
                                   const std::function<std::optional<std::string>(const char*)>& getenv);

}  // namespace lumaro::server
