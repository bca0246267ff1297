#include "server/service_options.h"

#include <charconv>

namespace lumaro::server {
namespace {

bool parseListen(std::string_view text, ServiceOptions& options) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  auto host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const auto portText = text.substr(colon + 1);
  unsigned port = 0;
  const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  if (error != std::errc{} || end != portText.data() + portText.size() || port > 65535 || portText.empty()) {
    return false;
  }
  options.listenHost = std::string(host);
  options.listenPort = static_cast<std::uint16_t>(port);
  return true;
}

bool isTrue(const std::optional<std::string>& value) {
  return value && (*value == "1" || *value == "true" || *value == "yes" || *value == "on");
}

ServiceOptions failure(std::string message) {
  ServiceOptions options;
  options.action = ServiceOptions::Action::Fail;
  options.message = std::move(message);
  return options;
}

}  // namespace

ServiceOptions parseServiceOptions(const std::vector<std::string_view>& args,
                                   const std::function<std::optional<std::string>(const char*)>& getenv) {
  ServiceOptions options;
  std::optional<std::string> listen = getenv("LUMARO_SERVICE_LISTEN");
  if (auto data = getenv("LUMARO_SERVICE_DATA")) options.dataDir = *data;
  options.demo = isTrue(getenv("LUMARO_SERVICE_DEMO"));
  if (auto password = getenv("LUMARO_SERVICE_DEMO_PASSWORD"); password && !password->empty()) {
    options.demoPassword = *password;
  }
  options.opsEnabled = !isTrue(getenv("LUMARO_SERVICE_NO_OPS"));

  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto arg = args[i];
    const auto takeValue = [&](std::string_view name) -> std::optional<std::string> {
      if (arg.starts_with(std::string(name) + "=")) return std::string(arg.substr(name.size() + 1));
      if (arg == name && i + 1 < args.size()) return std::string(args[++i]);
      return std::nullopt;
    };
    if (arg == "--help" || arg == "-h") {
      options.action = ServiceOptions::Action::ShowHelp;
      return options;
    }
    if (arg == "--version") {
      options.action = ServiceOptions::Action::ShowVersion;
      return options;
    }
    if (arg.starts_with("--listen")) {
      listen = takeValue("--listen");
      if (!listen) return failure("--listen needs HOST:PORT");
    } else if (arg.starts_with("--data")) {
      auto value = takeValue("--data");
      if (!value || value->empty()) return failure("--data needs a directory");
      options.dataDir = *value;
    } else if (arg == "--demo") {
      options.demo = true;
    } else if (arg == "--no-ops") {
      options.opsEnabled = false;
    } else if (arg.starts_with("--demo-password")) {
      auto value = takeValue("--demo-password");
      if (!value || value->empty()) return failure("--demo-password needs a password");
      options.demoPassword = *value;
    } else {
      return failure("unknown option " + std::string(arg));
    }
  }
  if (listen && !parseListen(*listen, options)) return failure("--listen: expected HOST:PORT, got " + *listen);
  return options;
}

}  // namespace lumaro::server
