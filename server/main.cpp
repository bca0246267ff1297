// lumaro-service: the store service the desktop program talks to.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/signal_set.hpp>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <lumaro/build_config.h>

#include "server/http_server.h"
#include "server/service_options.h"
#include "server/credentials.h"
#include "server/data_folder.h"
#include "server/demo_seed.h"
#include "server/secret_key.h"
#include "server/service_app.h"
#include "server/asio_scheduler.h"

// Parses the options, builds the service, then serves on this one thread until a signal arrives.
// Help, version and an orderly stop exit with 0; bad options and an exception caught below exit
// with 1.
int main(int argc, char** argv) {
  using namespace lumaro::server;
  namespace asio = boost::asio;

  const std::vector<std::string_view> args(argv + 1, argv + argc);
  // An unset variable becomes nullopt rather than an empty string, because building a std::string
  // from a null pointer is not allowed.
  const auto options = parseServiceOptions(args, [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  });
  switch (options.action) {
    case ServiceOptions::Action::ShowHelp:
      std::cout << SERVICE_USAGE;
      return 0;
    case ServiceOptions::Action::ShowVersion:
      std::cout << lumaro::build::APP_VERSION << '\n';
      return 0;
    case ServiceOptions::Action::Fail:
      std::cerr << "lumaro-service: " << options.message << "\n\n" << SERVICE_USAGE;
      return 1;
    case ServiceOptions::Action::Serve:
      break;
  }

  try {
    initCredentials();
    // The folder is prepared before the app is built, since the database path and the key file
    // both lie in it.
    prepareDataFolder(options.dataDir, std::cerr);
    // Declared before the scheduler, server and signal set that refer to it, so it is destroyed
    // after them.
    asio::io_context io;
    AsioScheduler scheduler(io);
    ServiceApp app({.databasePath = (std::filesystem::path(options.dataDir) / "lumaro.sqlite3").string(),
                    .opsEnabled = options.opsEnabled,
                    .nowMs = {},
                    .stationStepMs = options.stationStepMs,
                    .schedule = scheduler.scheduler(),
                    .secretKey = loadSecretKey(options.secretKeyHex,
                                               std::filesystem::path(options.dataDir) / "secret.key"),
                    .objectStorage = options.objectStorage,
                    .places = options.places,
                    .signIn = {.freeFailures = static_cast<int>(options.signInFreeFailures),
                               .maxWaitMs = options.signInMaxWaitS * 1000},
                    .maxStreamsPerUser = static_cast<std::size_t>(options.maxStreamsPerUser)},
                   std::cerr);
    // Stays false without a demo; otherwise it only chooses between "created" and "already
    // present" in the message below.
    bool seeded = false;
    if (options.demo) {
      const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
      seeded = app.seedDemo(options.demoPassword, nowMs);
    }
    // make_address takes a numeric address and throws on a host name, which ends in the catch
    // below.
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(options.listenHost), options.listenPort);
    // Zeroed first, so the limit has a defined value even if getrlimit leaves it untouched.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    // An explicit option wins; otherwise the default follows from the soft limit on open files.
    // That limit is capped first, because RLIM_INFINITY does not fit a signed 64-bit number:
    // 65,536 passes unchanged, while unlimited becomes 1,000,000.
    const auto maxConnections = static_cast<std::size_t>(options.maxConnections.value_or(
        defaultMaxConnections(static_cast<std::int64_t>(std::min<rlim_t>(files.rlim_cur, 1'000'000)))));
    // The shift turns MiB into bytes: 64 becomes 67,108,864. Streams get the same ceiling as
    // connections, so they meet no lower limit of their own here.
    const HttpServerLimits limits{.bodyBudgetBytes = static_cast<std::size_t>(options.bodyBudgetMb) << 20,
                                  .maxConnections = maxConnections,
                                  .maxStreams = maxConnections,
                                  .headerTimeout = std::chrono::milliseconds(options.headerTimeoutMs),
                                  .keepAlive = std::chrono::milliseconds(options.keepAliveMs),
                                  .bodyMinBytesPerSecond = static_cast<std::size_t>(options.bodyMinRate),
                                  .writeTimeout = std::chrono::milliseconds(options.writeTimeoutMs)};
    // The handler holds app by reference, so app must outlive the server; the order of declaration
    // sees to that.
    HttpServer server(
        io, endpoint,
        [&app](const HttpRequest& request, const asio::ip::address& peer) { return app.handle(request, peer); },
        std::cerr, limits);
    // Set before start(), so that no request is served without the gate.
    server.setGate([&app](const HttpRequest& header) { return app.admit(header); });
    server.start();

    asio::signal_set signals(io, SIGINT, SIGTERM);
    // Runs inside io.run(). Both calls are needed: run() returns only when no work is left, and a
    // pending timer would keep it going after the server has stopped.
    signals.async_wait([&](const boost::system::error_code&, int) {
      server.stop();
      scheduler.cancelAll();
    });

    // Asked of the server rather than taken from the options, because with port 0 the system picks
    // the port.
    const auto local = server.localEndpoint();
    // An IPv6 address needs brackets in a URL, or its colons would run into the port: ::1 becomes
    // [::1].
    const auto host = options.listenHost.find(':') == std::string::npos ? options.listenHost : "[" + options.listenHost + "]";
    app.setPublicUrl(options.publicUrl.value_or("http://" + host + ":" + std::to_string(local.port())));
    // The first line on stdout: scripts wait for it to learn the port.
    std::cout << "listening on " << local.address().to_string() << ':' << local.port() << std::endl;
    if (options.demo) {
      std::cerr << "lumaro-service: demo accounts \"" << DEMO_OWNER_USERNAME << "\" and \"" << DEMO_MEMBER_USERNAME
                << "\" " << (seeded ? "created" : "already present");
      // Only the public default is ever printed; a chosen password stays unsaid.
      if (options.demoPassword == DEFAULT_DEMO_PASSWORD) {
        std::cerr << ", password \"" << DEFAULT_DEMO_PASSWORD << "\" (the default; change it with --demo-password)";
      } else {
        std::cerr << ", password from --demo-password";
      }
      std::cerr << std::endl;
    }
    // Blocks until the signal handler has wound everything down; an exception thrown by a handler
    // comes out here and reaches the catch.
    io.run();
    std::cerr << "lumaro-service: stopped" << std::endl;
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "lumaro-service: " << error.what() << '\n';
    return 1;
  }
}
