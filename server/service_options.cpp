/*
 * Turns command-line arguments and environment lookups into one ServiceOptions. The environment is
 * read first and the arguments then overwrite it. Listen address, station step and the numeric
 * settings stay text until both sources are in, so a bad variable does no harm when a flag
 * replaces it. The outcome is in action: a problem gives Fail with a message, and the caller must
 * look at it before using the other fields.
 */
#include "server/service_options.h"

#include <algorithm>
#include <charconv>

namespace lumaro::server {
namespace {

// Splits at the last colon, so the colons inside a bracketed IPv6 address stay in the host:
// "[::1]:8787" gives host "::1" and port 8787. An empty host, as in ":8787", is refused. The
// options are written only once every check has passed.
bool parseListen(std::string_view text, ServiceOptions& options) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  auto host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const auto portText = text.substr(colon + 1);
  unsigned port = 0;
  const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  // from_chars stops at the first character that is no digit, so comparing end catches "80x". The
  // range is checked on the wider type, as the cast below would turn 70000 into 4464.
  if (error != std::errc{} || end != portText.data() + portText.size() || port > 65535 || portText.empty()) {
    return false;
  }
  options.listenHost = std::string(host);
  options.listenPort = static_cast<std::uint16_t>(port);
  return true;
}

// Only these exact lower-case spellings count; an unset variable, "0" or "TRUE" is false.
bool isTrue(const std::optional<std::string>& value) {
  return value && (*value == "1" || *value == "true" || *value == "yes" || *value == "on");
}

constexpr std::int64_t MAX_STATION_STEP_MS = 3'600'000;  // an hour per phase is already no simulation

// Accepts plain digits over the whole text and a value above zero. "12ms", "+5", "0", an empty
// text and a number too big for 64 bits all give none.
std::optional<std::int64_t> positiveNumber(std::string_view text) {
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || number <= 0) return std::nullopt;
  return number;
}

// Starts from fresh defaults, so settings gathered before the failure are dropped.
ServiceOptions failure(std::string message) {
  ServiceOptions options;
  options.action = ServiceOptions::Action::Fail;
  options.message = std::move(message);
  return options;
}

}  // namespace

// With 1024 descriptors this is (1024 - 64) / 2 = 480; with 70 the formula gives 3 and the floor
// of 8 applies.
std::int64_t defaultMaxConnections(std::int64_t maxFiles) { return std::max<std::int64_t>(8, (maxFiles - 64) / 2); }

bool isSecretKeyHex(std::string_view text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

ServiceOptions parseServiceOptions(const std::vector<std::string_view>& args,
                                   const std::function<std::optional<std::string>(const char*)>& getenv) {
  ServiceOptions options;
  std::optional<std::string> listen = getenv("LUMARO_SERVICE_LISTEN");
  if (auto data = getenv("LUMARO_SERVICE_DATA")) options.dataDir = *data;
  options.demo = isTrue(getenv("LUMARO_SERVICE_DEMO"));
  // An empty variable counts as unset and keeps the default, while an empty --demo-password value
  // is an error.
  if (auto password = getenv("LUMARO_SERVICE_DEMO_PASSWORD"); password && !password->empty()) {
    options.demoPassword = *password;
  }
  options.opsEnabled = !isTrue(getenv("LUMARO_SERVICE_NO_OPS"));
  options.objectStorage = !isTrue(getenv("LUMARO_SERVICE_NO_OBJECT_STORAGE"));
  options.places = !isTrue(getenv("LUMARO_SERVICE_NO_PLACES"));
  std::optional<std::string> stepMs = getenv("LUMARO_SERVICE_STATION_STEP_MS");
  // Whole-number settings: flag, variable, where it goes, its range.
  struct Number {
    std::string_view flag;
    const char* variable;
    std::function<void(std::int64_t)> set;
    std::int64_t max;
    // The raw value from the variable or the flag; none leaves the default in place.
    std::optional<std::string> text;
  };
  std::vector<Number> numbers{
      {"--body-budget-mb", "LUMARO_SERVICE_BODY_BUDGET_MB", [&](std::int64_t n) { options.bodyBudgetMb = n; }, 65'536, {}},
      {"--max-connections", "LUMARO_SERVICE_MAX_CONNECTIONS", [&](std::int64_t n) { options.maxConnections = n; }, 1'000'000, {}},
      {"--max-streams-per-user", "LUMARO_SERVICE_MAX_STREAMS_PER_USER", [&](std::int64_t n) { options.maxStreamsPerUser = n; }, 100'000, {}},
      {"--header-timeout-ms", "LUMARO_SERVICE_HEADER_TIMEOUT_MS", [&](std::int64_t n) { options.headerTimeoutMs = n; }, 600'000, {}},
      {"--keep-alive-ms", "LUMARO_SERVICE_KEEP_ALIVE_MS", [&](std::int64_t n) { options.keepAliveMs = n; }, 3'600'000, {}},
      {"--body-min-rate", "LUMARO_SERVICE_BODY_MIN_RATE", [&](std::int64_t n) { options.bodyMinRate = n; }, std::int64_t{1} << 30, {}},
      {"--write-timeout-ms", "LUMARO_SERVICE_WRITE_TIMEOUT_MS", [&](std::int64_t n) { options.writeTimeoutMs = n; }, 3'600'000, {}},
      {"--sign-in-free-failures", "LUMARO_SERVICE_SIGN_IN_FREE_FAILURES", [&](std::int64_t n) { options.signInFreeFailures = n; }, 1'000, {}},
      {"--sign-in-max-wait-s", "LUMARO_SERVICE_SIGN_IN_MAX_WAIT_S", [&](std::int64_t n) { options.signInMaxWaitS = n; }, 86'400, {}},
  };
  // Must run before the argument loop, whose flags overwrite these texts.
  for (auto& number : numbers) number.text = getenv(number.variable);
  if (auto key = getenv("LUMARO_SERVICE_SECRET_KEY"); key && !key->empty()) options.secretKeyHex = *key;
  if (auto url = getenv("LUMARO_SERVICE_PUBLIC_URL"); url && !url->empty()) options.publicUrl = *url;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto arg = args[i];
    // Reads "--name=value" or "--name value". The second form advances i past the value, so call
    // it at most once per argument. None means that the value is missing or that arg only begins
    // with the name.
    const auto takeValue = [&](std::string_view name) -> std::optional<std::string> {
      if (arg.starts_with(std::string(name) + "=")) return std::string(arg.substr(name.size() + 1));
      if (arg == name && i + 1 < args.size()) return std::string(args[++i]);
      return std::nullopt;
    };
    // Returns at once, so later arguments and the range checks cannot turn a request for help into
    // a failure.
    if (arg == "--help" || arg == "-h") {
      options.action = ServiceOptions::Action::ShowHelp;
      return options;
    }
    if (arg == "--version") {
      options.action = ServiceOptions::Action::ShowVersion;
      return options;
    }
    // The prefix test also catches a longer word such as "--listening"; takeValue then finds no
    // match and the listen message is given.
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
    } else if (arg == "--no-object-storage") {
      options.objectStorage = false;
    } else if (arg == "--no-places") {
      options.places = false;
    } else if (arg.starts_with("--station-step-ms")) {
      stepMs = takeValue("--station-step-ms");
      if (!stepMs) return failure("--station-step-ms needs a number of milliseconds");
    } else if (const auto number = std::find_if(numbers.begin(), numbers.end(),
                                                [&](const Number& n) { return arg == n.flag || arg.starts_with(std::string(n.flag) + "="); });
               number != numbers.end()) {
      // Replaces the text from the environment; the number itself is checked after the loop.
      number->text = takeValue(number->flag);
      if (!number->text) return failure(std::string(number->flag) + " needs a whole number");
    } else if (arg.starts_with("--secret-key")) {
      auto value = takeValue("--secret-key");
      if (!value || value->empty()) return failure("--secret-key needs 64 hexadecimal digits");
      options.secretKeyHex = *value;
    } else if (arg.starts_with("--public-url")) {
      auto value = takeValue("--public-url");
      if (!value || value->empty()) return failure("--public-url needs a URL");
      options.publicUrl = *value;
    } else if (arg.starts_with("--demo-password")) {
      // Reached because --demo is compared as a whole word above, not as a prefix.
      auto value = takeValue("--demo-password");
      if (!value || value->empty()) return failure("--demo-password needs a password");
      options.demoPassword = *value;
    } else {
      return failure("unknown option " + std::string(arg));
    }
  }
  if (stepMs) {
    const auto number = positiveNumber(*stepMs);
    if (!number || *number > MAX_STATION_STEP_MS) return failure("--station-step-ms: expected 1 to 3600000 milliseconds, got " + *stepMs);
    options.stationStepMs = *number;
  }
  for (const auto& number : numbers) {
    // Neither source gave a value, so the default stays.
    if (!number.text) continue;
    const auto value = positiveNumber(*number.text);
    if (!value || *value > number.max) {
      // The lower bound 1 comes from positiveNumber, the upper one from the table:
      // "--keep-alive-ms 0" fails here.
      return failure(std::string(number.flag) + ": expected 1 to " + std::to_string(number.max) + ", got " + *number.text);
    }
    number.set(*value);
  }
  // Checks the key from either source. Unlike the number messages, this one does not repeat the
  // value, which is a secret.
  if (options.secretKeyHex && !isSecretKeyHex(*options.secretKeyHex)) {
    return failure("--secret-key: expected 64 hexadecimal digits");
  }
  while (options.publicUrl && options.publicUrl->ends_with('/')) options.publicUrl->pop_back();
  if (listen && !parseListen(*listen, options)) return failure("--listen: expected HOST:PORT, got " + *listen);
  return options;
}

}  // namespace lumaro::server
