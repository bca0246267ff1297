// lumaro-service settings: command-line flags, each also readable from a
// LUMARO_SERVICE_* environment variable (the flag wins).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  std::string message;  // the reason for Fail
};

inline constexpr std::string_view SERVICE_USAGE =
    "Usage: lumaro-service [options]\n"
    "\n"
    "Lumaro's store service: accounts, stores, snapshots and their live events.\n"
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
    "  --help               show this text\n"
    "  --version            print the version\n";

// `getenv` returns an environment variable's value, or none.
ServiceOptions parseServiceOptions(const std::vector<std::string_view>& args,
                                   const std::function<std::optional<std::string>(const char*)>& getenv);

}  // namespace lumaro::server
