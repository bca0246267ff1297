/*
 * Turns the command line and environment into one StartupOptions value, without printing or
 * exiting itself. Checks run in a fixed order and the first that applies returns: parse error,
 * help, version, surplus arguments, then the service URL. Defaults are set beforehand, so an early
 * return still carries a usable URL and path.
 */
#include "app/host/startup_options.h"
#include "app/service/text_conversion.h"

#include <QCommandLineParser>

#include <lumaro/build_config.h>

namespace lumaro::app::host {
namespace {

// Requires the scheme and the host: "localhost:8080" is refused because QUrl reads "localhost" as
// its scheme.
bool isServiceUrl(const QUrl& url) {
  return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
}

}  // namespace

StartupOptions parseStartupOptions(const QStringList& arguments,
                                   const QProcessEnvironment& environment,
                                   bool allowApiBaseOverride) {
  QCommandLineParser parser;
  parser.setApplicationDescription(toQString(build::PRODUCT_NAME) +
                                   " — gestione delle etichette elettroniche dei negozi");
  const QCommandLineOption helpOption({"h", "help"}, "Show this help.");
  const QCommandLineOption versionOption("version", "Print the version.");
  const QCommandLineOption apiBaseOption("api-base", "Store service base URL (development builds).", "URL");
  parser.addOption(helpOption);
  parser.addOption(versionOption);
  // Without the override the option stays unregistered, so passing --api-base fails as unknown and
  // the help text leaves it out.
  if (allowApiBaseOverride) parser.addOption(apiBaseOption);
  parser.addPositionalArgument("path", "Address path to open, such as /hub or /store/<id>.", "[path]");

  StartupOptions options;
  options.apiBase = QUrl(toQString(build::DEFAULT_API_BASE));
  options.startPath = "/";
  // parse() reports errors through its return value, whereas process() would print them and exit
  // the program.
  if (!parser.parse(arguments)) {
    options.action = StartupOptions::Action::Fail;
    options.message = parser.errorText();
    return options;
  }
  // Tested before the version, so help wins when both are given.
  if (parser.isSet(helpOption)) {
    options.action = StartupOptions::Action::ShowHelp;
    options.message = parser.helpText();
    return options;
  }
  if (parser.isSet(versionOption)) {
    options.action = StartupOptions::Action::ShowVersion;
    options.message = toQString(build::APP_VERSION);
    return options;
  }

  const auto positional = parser.positionalArguments();
  if (positional.size() > 1) {
    options.action = StartupOptions::Action::Fail;
    options.message = "Too many arguments: expected at most one address path.";
    return options;
  }
  if (!positional.isEmpty()) {
    const auto& path = positional.first();
    // The start path gets a leading slash if it lacks one: "hub" becomes "/hub", while "/hub"
    // stays.
    options.startPath = path.startsWith('/') ? path : '/' + path;
  }

  if (allowApiBaseOverride) {
    QString override = environment.value("LUMARO_API_BASE");
    // The command line beats the environment, even with an empty value: "--api-base=" discards
    // LUMARO_API_BASE and keeps the built-in default.
    if (parser.isSet(apiBaseOption)) override = parser.value(apiBaseOption);
    if (!override.isEmpty()) {
      const QUrl url(override);
      if (!isServiceUrl(url)) {
        options.action = StartupOptions::Action::Fail;
        options.message = "Invalid service base URL: " + override;
        return options;
      }
      options.apiBase = url;
    }
  }
  return options;
}

}  // namespace lumaro::app::host
