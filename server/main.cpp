// lumaro-service: the store service the desktop program talks to.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/signal_set.hpp>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <lumaro/build_config.h>

#include "server/http_server.h"
#include "server/service_options.h"
#include "server/service_routes.h"

int main(int argc, char** argv) {
  using namespace lumaro::server;
  namespace asio = boost::asio;

  const std::vector<std::string_view> args(argv + 1, argv + argc);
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
    std::filesystem::create_directories(options.dataDir);
    asio::io_context io;
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(options.listenHost), options.listenPort);
    HttpServer server(io, endpoint, handleServiceRequest, std::cerr);
    server.start();

    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code&, int) { server.stop(); });

    const auto local = server.localEndpoint();
    std::cout << "listening on " << local.address().to_string() << ':' << local.port() << std::endl;
    io.run();
    std::cerr << "lumaro-service: stopped" << std::endl;
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "lumaro-service: " << error.what() << '\n';
    return 1;
  }
}
