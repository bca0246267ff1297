/*
 * Checks how parseServiceOptions turns command-line flags and environment variables into options,
 * without touching the real environment. Three tables of cases cover the address and data folder,
 * the demo and ops switches, and the feature settings. Each row runs through parseWith, which
 * hands the parser a lookup over the row's own map. The action is compared first, and the other
 * fields only matter when the action is Serve.
 */
#include "server/service_options.h"

#include <gtest/gtest.h>

#include <map>

namespace lumaro::server {
namespace {

using Action = ServiceOptions::Action;

// Stands in for the process environment with a map, so cases cannot disturb each other or depend
// on the machine. A name that is not in the map gives nullopt, which differs from a variable set
// to an empty text.
ServiceOptions parseWith(const std::vector<std::string_view>& args, const std::map<std::string, std::string>& environment) {
  return parseServiceOptions(args, [&](const char* name) -> std::optional<std::string> {
    const auto it = environment.find(name);
    return it == environment.end() ? std::nullopt : std::optional<std::string>(it->second);
  });
}

// host, port and dataDir are compared only when the action is Serve; rows that fail or show help
// or the version fill them with "" and 0.
struct OptionsCase {
  std::string name;
  std::vector<std::string_view> args;
  std::map<std::string, std::string> environment;
  Action action;
  std::string host;
  int port;
  std::string dataDir;
};

class ParseServiceOptions : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(ParseServiceOptions, ReadsFlagsAndEnvironment) {
  const auto& c = GetParam();
  const auto options = parseWith(c.args, c.environment);
  EXPECT_EQ(options.action, c.action) << options.message;
  if (c.action != Action::Serve) return;
  EXPECT_EQ(options.listenHost, c.host);
  EXPECT_EQ(options.listenPort, c.port);
  EXPECT_EQ(options.dataDir, c.dataDir);
}

// Port 0 is accepted, 70000 is over the 65535 limit of a port, and an address without a port
// fails. An IPv6 host is written in brackets, and they are dropped: "[::1]:8080" gives "::1" and
// 8080. A bad LUMARO_SERVICE_LISTEN fails instead of falling back to the default address. The last
// argument names each test after its row, so names must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseServiceOptions,
    ::testing::Values(
        OptionsCase{"defaults", {}, {}, Action::Serve, "127.0.0.1", 8787, "lumaro-data"},
        OptionsCase{"flags", {"--listen", "0.0.0.0:0", "--data", "/tmp/d"}, {}, Action::Serve, "0.0.0.0", 0, "/tmp/d"},
        OptionsCase{"equalsForm", {"--listen=127.0.0.1:9000", "--data=/x"}, {}, Action::Serve, "127.0.0.1", 9000, "/x"},
        OptionsCase{"ipv6", {"--listen", "[::1]:8080"}, {}, Action::Serve, "::1", 8080, "lumaro-data"},
        OptionsCase{"environment",
                    {},
                    {{"LUMARO_SERVICE_LISTEN", "127.0.0.1:1234"}, {"LUMARO_SERVICE_DATA", "/srv/lumaro"}},
                    Action::Serve, "127.0.0.1", 1234, "/srv/lumaro"},
        OptionsCase{"flagBeatsEnvironment",
                    {"--listen", "127.0.0.1:5"},
                    {{"LUMARO_SERVICE_LISTEN", "127.0.0.1:1234"}},
                    Action::Serve, "127.0.0.1", 5, "lumaro-data"},
        OptionsCase{"badEnvironmentListen", {}, {{"LUMARO_SERVICE_LISTEN", "nonsense"}}, Action::Fail, "", 0, ""},
        OptionsCase{"portTooLarge", {"--listen", "127.0.0.1:70000"}, {}, Action::Fail, "", 0, ""},
        OptionsCase{"portNotNumber", {"--listen", "127.0.0.1:http"}, {}, Action::Fail, "", 0, ""},
        OptionsCase{"noPort", {"--listen", "127.0.0.1"}, {}, Action::Fail, "", 0, ""},
        OptionsCase{"missingValue", {"--data"}, {}, Action::Fail, "", 0, ""},
        OptionsCase{"unknown", {"--frobnicate"}, {}, Action::Fail, "", 0, ""},
        OptionsCase{"help", {"--help"}, {}, Action::ShowHelp, "", 0, ""},
        OptionsCase{"version", {"--version"}, {}, Action::ShowVersion, "", 0, ""}),
    [](const auto& info) { return info.param.name; });

// There is no action here because every row must parse to Serve; a row that should fail does not
// fit this table.
struct DemoCase {
  std::string name;
  std::vector<std::string_view> args;
  std::map<std::string, std::string> environment;
  bool demo;
  std::string password;
  bool opsEnabled;
};

class ParseDemoAndOpsOptions : public ::testing::TestWithParam<DemoCase> {};

TEST_P(ParseDemoAndOpsOptions, ReadsSwitchesAndThePassword) {
  const auto& c = GetParam();
  const auto options = parseWith(c.args, c.environment);
  ASSERT_EQ(options.action, Action::Serve) << options.message;
  EXPECT_EQ(options.demo, c.demo);
  EXPECT_EQ(options.demoPassword, c.password);
  EXPECT_EQ(options.opsEnabled, c.opsEnabled);
}

// "1" and "true" switch a variable on, "0" and "no" leave it off. The ops switch is inverted:
// LUMARO_SERVICE_NO_OPS set to "true" gives opsEnabled false. A demo password alone does not turn
// demo on, as the equalsForm row shows.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseDemoAndOpsOptions,
    ::testing::Values(DemoCase{"defaults", {}, {}, false, "lumaro-demo", true},
                      DemoCase{"flags", {"--demo", "--demo-password", "altra-chiave", "--no-ops"}, {}, true,
                               "altra-chiave", false},
                      DemoCase{"equalsForm", {"--demo-password=x1"}, {}, false, "x1", true},
                      DemoCase{"environment",
                               {},
                               {{"LUMARO_SERVICE_DEMO", "1"},
                                {"LUMARO_SERVICE_DEMO_PASSWORD", "da-ambiente"},
                                {"LUMARO_SERVICE_NO_OPS", "true"}},
                               true, "da-ambiente", false},
                      DemoCase{"environmentOff", {}, {{"LUMARO_SERVICE_DEMO", "0"}, {"LUMARO_SERVICE_NO_OPS", "no"}},
                               false, "lumaro-demo", true}),
    [](const auto& info) { return info.param.name; });

// The members after action default to what the parser should give when nothing is set, so a row
// lists only the values up to the last one it changes, and a failing row stops at its action.
struct FeatureCase {
  std::string name;
  std::vector<std::string_view> args;
  std::map<std::string, std::string> environment;
  Action action;
  bool objectStorage = true;
  bool places = true;
  std::int64_t stationStepMs = DEFAULT_STATION_STEP_MS;
  std::optional<std::string> secretKeyHex;
  std::optional<std::string> publicUrl;
};

class ParseFeatureOptions : public ::testing::TestWithParam<FeatureCase> {};

TEST_P(ParseFeatureOptions, ReadsTheFeatureSettings) {
  const auto& c = GetParam();
  const auto options = parseWith(c.args, c.environment);
  ASSERT_EQ(options.action, c.action) << options.message;
  // A failing row has been checked in full by its action; its remaining members are only defaults
  // and say nothing about the parsed options.
  if (c.action != Action::Serve) return;
  EXPECT_EQ(options.objectStorage, c.objectStorage);
  EXPECT_EQ(options.places, c.places);
  EXPECT_EQ(options.stationStepMs, c.stationStepMs);
  // Both sides are optionals, so an unset key equals only an unset key, not an empty text.
  EXPECT_EQ(options.secretKeyHex, c.secretKeyHex);
  EXPECT_EQ(options.publicUrl, c.publicUrl);
}

// The rows keep string_views into these strings, so they live at namespace scope; a temporary
// would be gone before the tests run.
const std::string KEY(64, 'a');
// As long as KEY, so that only the check for hex digits can refuse it; "abcd" in the table is the
// opposite case, valid digits but too few.
const std::string NOT_HEX(64, 'z');

INSTANTIATE_TEST_SUITE_P(
    Table, ParseFeatureOptions,
    ::testing::Values(
        FeatureCase{"defaults", {}, {}, Action::Serve},
        FeatureCase{"flags",
                    {"--no-object-storage", "--no-places", "--station-step-ms", "40", "--secret-key", KEY,
                     "--public-url", "https://svc.example/"},
                    {},
                    Action::Serve, false, false, 40, KEY, "https://svc.example"},
        FeatureCase{"environment",
                    {},
                    {{"LUMARO_SERVICE_NO_OBJECT_STORAGE", "1"},
                     {"LUMARO_SERVICE_NO_PLACES", "yes"},
                     {"LUMARO_SERVICE_STATION_STEP_MS", "250"},
                     {"LUMARO_SERVICE_SECRET_KEY", KEY},
                     {"LUMARO_SERVICE_PUBLIC_URL", "http://10.0.0.2:8787"}},
                    Action::Serve, false, false, 250, KEY, "http://10.0.0.2:8787"},
        FeatureCase{"flagBeatsEnvironment", {"--station-step-ms=5"}, {{"LUMARO_SERVICE_STATION_STEP_MS", "250"}},
                    Action::Serve, true, true, 5},
        FeatureCase{"stepNotNumber", {"--station-step-ms", "fast"}, {}, Action::Fail},
        FeatureCase{"stepZero", {"--station-step-ms", "0"}, {}, Action::Fail},
        FeatureCase{"stepLongest", {"--station-step-ms", "3600000"}, {}, Action::Serve, true, true, 3'600'000},
        FeatureCase{"stepTooLong", {"--station-step-ms", "3600001"}, {}, Action::Fail},
        FeatureCase{"badStepEnvironment", {}, {{"LUMARO_SERVICE_STATION_STEP_MS", "-3"}}, Action::Fail},
        FeatureCase{"keyTooShort", {"--secret-key", "abcd"}, {}, Action::Fail},
        FeatureCase{"keyNotHex", {"--secret-key", NOT_HEX}, {}, Action::Fail},
        FeatureCase{"publicUrlMissing", {"--public-url"}, {}, Action::Fail}),
    [](const auto& info) { return info.param.name; });

// The flag is the last argument, so no value follows it. This stands apart from the demo table,
// whose test requires Serve. The lookup returns nullopt for every name, so the environment cannot
// supply a password instead.
TEST(ParseServiceOptionsFailures, DemoPasswordNeedsAValue) {
  const auto options = parseServiceOptions({"--demo-password"}, [](const char*) { return std::nullopt; });
  EXPECT_EQ(options.action, Action::Fail);
}

}  // namespace
}  // namespace lumaro::server
