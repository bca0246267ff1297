// The composition root: parses the command line, builds the host context and
// hands ready objects to the window.
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <cstdio>

#include <lumaro/build_config.h>

#include "app/host/builtin_fonts.h"
#include "app/host/file_drops.h"
#include "app/host/frame_log.h"
#include "app/host/host_context.h"
#include "app/host/logging.h"
#include "app/host/native_facilities.h"
#include "app/host/startup_options.h"
#include "app/host/termination_requests.h"
#include "app/service/account_state.h"
#include "app/service/api_client.h"
#include "app/service/api_token_store.h"
#include "app/service/app_log.h"
#include "app/service/design_previews.h"
#include "app/service/local_settings.h"
#include "app/service/owned_tasks.h"
#include "app/service/secret_store.h"
#include "app/store/store_session_controller.h"
#include "app/store/window_close_guard.h"
#include "app/views/password_accessibility.h"
#include "app/workspace/design_preview_images.h"
#include "core/workspace/display_profiles.h"
#include "app/service/text_conversion.h"

// QML modules linked in statically have to be imported by name, or their plugins are not
// registered with the engine.
Q_IMPORT_QML_PLUGIN(Lumaro_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Lumaro_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Lumaro_HostPlugin)
Q_IMPORT_QML_PLUGIN(Lumaro_HubPlugin)
Q_IMPORT_QML_PLUGIN(Lumaro_StorePlugin)

namespace {

// Animations are skipped when the user asks for reduced motion.
bool reducedMotionRequested() {
  // An unset or empty variable and "0" mean no; other text means yes, so "false" also turns
  // animations off.
  const auto value = qEnvironmentVariable("LUMARO_REDUCED_MOTION");
  return !value.isEmpty() && value != QLatin1String("0");
}

// Prints the message to stderr and returns 1, so main can use the result directly as its exit
// status.
int fail(const QString& message) {
  std::fprintf(stderr, "lumaro: %s\n", qPrintable(message));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lumaro;
using namespace lumaro::app;
  using lumaro::app::host::StartupOptions;

  // The options are parsed before QGuiApplication exists, so showing the version or help, or
  // refusing a bad command line, needs no display.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  const auto options = host::parseStartupOptions(arguments, QProcessEnvironment::systemEnvironment(),
                                                 build::DEVELOPMENT_BUILD);
  switch (options.action) {
    case StartupOptions::Action::ShowVersion:
    case StartupOptions::Action::ShowHelp:
      std::printf("%s\n", qPrintable(options.message));
      return 0;
    case StartupOptions::Action::Fail:
      return fail(options.message);
    case StartupOptions::Action::Run:
      break;
  }

  QGuiApplication app(argc, argv);
  // The names are set before the default-constructed QSettings further down, which derives its
  // storage location from the application and organization.
  QGuiApplication::setApplicationName(toQString(build::PRODUCT_NAME));
  QGuiApplication::setApplicationVersion(toQString(build::APP_VERSION));
  QGuiApplication::setOrganizationDomain(toQString(build::APP_IDENTIFIER));
  QGuiApplication::setDesktopFileName(toQString(build::APP_IDENTIFIER));
  // The style has to be chosen before any QML that uses Qt Quick Controls is loaded; later calls
  // have no effect.
  QQuickStyle::setStyle("Basic");
  views::installPasswordAccessibility();

  host::NativeResources resources;
  auto outcome = host::buildContextOnThread(host::buildHostContext);
  // An outcome without a context carries the message to print, and the program ends before a
  // window is made.
  if (!outcome.context) return fail(outcome.fatalMessage);
  // This refers into outcome, which therefore has to stay alive as long as context is used.
  const auto& context = *outcome.context;
  host::NativeFacilities nativeFacilities(context.grantedCalls, resources, host::restartProgram,
                                          [] { QCoreApplication::exit(0); });
  host::FileDrops fileDrops;

  const auto families = host::registerBuiltinFonts(context.files);
  qCInfo(host::lcHost) << "fonts" << families << "store service" << options.apiBase.toString()
                       << "start path" << options.startPath;
  // If Roboto was not among the registered families, the font is built without a family name and
  // Qt picks one.
  QGuiApplication::setFont(QFont(families.contains("Roboto") ? "Roboto" : QString()));
  QGuiApplication::setWindowIcon(QIcon(context.windowIconResource));

  // The service, the account and the open store.
  QNetworkAccessManager network;
  // From here on each object is handed references to ones declared above it: the token store gets
  // the secrets, the API client the network and tokens, the account the client, settings and log.
  // Locals are destroyed in reverse order, so a user goes before what it uses. Keep that order
  // when adding or moving one.
  service::AppLog appLog;
  service::KeychainSecretStore secrets(toQString(build::APP_IDENTIFIER));
  service::ApiTokenStore tokens(secrets, [&appLog](const QString& notice) { appLog.append(notice); });
  service::ApiClient api(network, options.apiBase, tokens);
  QSettings settingsFile;
  service::QSettingsLocalSettings settings(settingsFile);
  service::AccountState account(api, settings, appLog, options.startPath);
  const bool reducedMotion = reducedMotionRequested();
  // The last save of a store being left outlives its session.
  service::OwnedTasks lastingTasks(appLog);
  // The displays of the open store's tag types, filled by its provider.
  lumaro::workspace::DeviceProfileRegistry deviceProfiles;
  // Declared after lastingTasks and deviceProfiles, so both still exist while the controller is
  // being destroyed.
  app::store::StoreSessionController storeSessions({api, network, account, appLog, lastingTasks, &deviceProfiles},
                                                   reducedMotion);

  // Label design previews, kept for the program's lifetime; the engine shows them through its image provider.
  service::DesignPreviewCache designPreviews(api);

  // The engine comes after the objects its views receive as properties and is destroyed before
  // them, so no binding can reach a destroyed account, controller or preview cache.
  QQmlApplicationEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));  // the program's own modules
  // The engine takes ownership of the provider, so it is not deleted here.
  engine.addImageProvider(app::workspace::DESIGN_PREVIEW_PROVIDER,
                          new app::workspace::DesignPreviewImageProvider(designPreviews, appLog));
  // Connected before the load, so that warnings raised while the entry view is being created are
  // reported too.
  QObject::connect(&engine, &QQmlEngine::warnings, &storeSessions,
                   &app::store::StoreSessionController::reportViewErrors);
  // Initial properties are applied while the root object is created, so they have to be set before
  // load. The account is passed as its AccountView base, the type the HubScreen property expects.
  engine.setInitialProperties({
      {"title", toQString(build::WINDOW_TITLE)},
      {"width", build::WINDOW_WIDTH},
      {"height", build::WINDOW_HEIGHT},
      {"nativeFacilities", QVariant::fromValue(&nativeFacilities)},
      {"fileDrops", QVariant::fromValue(&fileDrops)},
      {"initialRoute", options.startPath},
      {"account", QVariant::fromValue(static_cast<account::AccountView*>(&account))},
      {"storeSessions", QVariant::fromValue(&storeSessions)},
      {"reducedMotion", reducedMotion},
  });
  // Every address path is a route of the entry view, never a file to show.
  engine.load(QUrl("qrc" + context.files.entryResourcePath()));
  // load returns nothing; a failure shows as an empty list of root objects.
  if (engine.rootObjects().isEmpty()) return fail(host::FATAL_RUNNING);

  auto* window = qobject_cast<QWindow*>(engine.rootObjects().first());
  // The entry view must have a window as its root, since the sizing, the close guard and
  // termination all work on it.
  if (!window) return fail(host::FATAL_RUNNING);
  // Equal minimum and maximum sizes fix the window at the size it was created with.
  if (!build::WINDOW_RESIZABLE) {
    window->setMinimumSize(window->size());
    window->setMaximumSize(window->size());
  }
  if (build::WINDOW_FULLSCREEN) window->showFullScreen();
  if (auto* quickWindow = qobject_cast<QQuickWindow*>(window)) host::startFrameLogFromEnvironment(*quickWindow);
  // Closing the window, and SIGTERM with it, saves the open store first.
  app::store::WindowCloseGuard closeGuard(*window, storeSessions);
  host::TerminationRequests terminations;
  QObject::connect(&terminations, &host::TerminationRequests::requested, window, &QWindow::close);
  // Started after the view is loaded and the guard is in place, so the state changes of the
  // restore reach bindings that already exist.
  account.startRestoringSession();
  // Returns when the event loop ends, for example with 0 through the exit callback given to
  // nativeFacilities; the locals above are then destroyed.
  return QGuiApplication::exec();
}
