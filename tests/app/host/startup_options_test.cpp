/*
 * Runs parseStartupOptions over a table of command lines, environment values and build kinds, and
 * compares the outcome with the action each row expects. Every row passes through one
 * parameterised test, so a new rule for the command line usually needs only a new row. The address
 * and start path are compared only when the program would run, because the other actions have no
 * use for them. A separate test pins the text that the version option yields.
 */
#include "app/host/startup_options.h"

#include <gtest/gtest.h>

namespace lumaro::app::host {
namespace {

using Action = StartupOptions::Action;

struct OptionsCase {
  // A list rather than one string, so an option and its value can come as two entries or be joined
  // by an equals sign.
  QStringList arguments;  // after the program name
  QString environmentApiBase;
  bool development;
  Action action;
  QString apiBase;
  QString startPath;
};

class ParseStartupOptions : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(ParseStartupOptions, ReadsTheCommandLine) {
  const auto& c = GetParam();
  QProcessEnvironment environment;
  // An empty field leaves the variable unset, so those rows cover a missing variable and not one
  // that is set to empty text.
  if (!c.environmentApiBase.isEmpty()) environment.insert("LUMARO_API_BASE", c.environmentApiBase);
  const auto options = parseStartupOptions(QStringList{"lumaro"} + c.arguments, environment, c.development);
  // The parser's message is printed on a mismatch, which tells why a row that should run was
  // refused.
  EXPECT_EQ(options.action, c.action) << options.message.toStdString();
  if (c.action == Action::Run) {
    EXPECT_EQ(options.apiBase.toString(), c.apiBase);
    EXPECT_EQ(options.startPath, c.startPath);
  }
}

const QString DEFAULT_BASE = "https://api.lumaro.it/api";

INSTANTIATE_TEST_SUITE_P(
    Table, ParseStartupOptions,
    ::testing::Values(
        OptionsCase{{}, {}, true, Action::Run, DEFAULT_BASE, "/"},
        OptionsCase{{"/store/0b5f2c1e"}, {}, true, Action::Run, DEFAULT_BASE, "/store/0b5f2c1e"},
        OptionsCase{{"hub"}, {}, true, Action::Run, DEFAULT_BASE, "/hub"},
        OptionsCase{{"--api-base", "http://127.0.0.1:8787/api"}, {}, true, Action::Run,
                    "http://127.0.0.1:8787/api", "/"},
        OptionsCase{{}, "http://127.0.0.1:9000/api", true, Action::Run, "http://127.0.0.1:9000/api", "/"},
        // The command line wins over the environment.
        OptionsCase{{"--api-base=http://localhost:1/api"}, "http://127.0.0.1:9000/api", true, Action::Run,
                    "http://localhost:1/api", "/"},
        // A release build ignores the environment and does not know the option.
        OptionsCase{{}, "http://127.0.0.1:9000/api", false, Action::Run, DEFAULT_BASE, "/"},
        OptionsCase{{"--api-base", "http://127.0.0.1:8787/api"}, {}, false, Action::Fail, {}, {}},
        OptionsCase{{"--api-base", "ftp://example.com"}, {}, true, Action::Fail, {}, {}},
        OptionsCase{{"--api-base", "not a url"}, {}, true, Action::Fail, {}, {}},
        OptionsCase{{"/a", "/b"}, {}, true, Action::Fail, {}, {}},
        OptionsCase{{"--frobnicate"}, {}, true, Action::Fail, {}, {}},
        OptionsCase{{"--version"}, {}, true, Action::ShowVersion, {}, {}},
        OptionsCase{{"--help"}, {}, true, Action::ShowHelp, {}, {}}));

TEST(ParseStartupOptionsText, VersionIsTheCompiledOne) {
  const auto options = parseStartupOptions({"lumaro", "--version"}, {}, true);
  // Written out as a literal, so it has to be changed together with the program's version.
  EXPECT_EQ(options.message, "1.5.0");
}

}  // namespace
}  // namespace lumaro::app::host
