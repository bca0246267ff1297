// What one program keeps of its account in a test: its connection to the
// service, its log, its settings in a scratch directory, its account state
// and the owner of the tasks that outlive a store, as the program's main
// makes them.
#pragma once

#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/service/account_state.h"
#include "app/service/app_log.h"
#include "app/service/local_settings.h"
#include "app/service/owned_tasks.h"
#include "core/workspace/display_profiles.h"
#include "support/service_client.h"

namespace lumaro::testing {

// The demo store that both demo accounts can open.
inline constexpr char SHARED_STORE[] = "Marelo Market Milano";

struct ProgramAccount {
  ServiceClient client;
  app::service::AppLog log;
  QTemporaryDir dir;
  QSettings qsettings{dir.filePath("settings.ini"), QSettings::IniFormat};
  app::service::QSettingsLocalSettings settings{qsettings};
  app::service::AccountState account{client.api, settings, log, "/"};
  app::service::OwnedTasks lasting{log};
  lumaro::workspace::DeviceProfileRegistry deviceProfiles;

  ProgramAccount(QNetworkAccessManager& network, const QUrl& apiBase) : client(network, apiBase) {}

  // The id of the demo store so named (the shared one by default) among the signed-in account's stores.
  QString storeId(std::string_view name = SHARED_STORE) const {
    for (const auto& store : account.stores()) {
      if (store.name == name) return QString::fromStdString(store.id);
    }
    throw std::runtime_error("the demo store " + std::string(name) + " is missing");
  }

  qsizetype count(const QString& text) const {
    return std::count_if(log.entries().begin(), log.entries().end(),
                         [&](const app::service::AppLogEntry& entry) { return entry.msg == text; });
  }
  bool logged(const QString& text) const { return count(text) > 0; }
  bool loggedStartingWith(const QString& text) const {
    return std::any_of(log.entries().begin(), log.entries().end(),
                       [&](const app::service::AppLogEntry& entry) { return entry.msg.startsWith(text); });
  }
};

}  // namespace lumaro::testing
