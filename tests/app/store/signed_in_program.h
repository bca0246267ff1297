// One program signed in to the real service (as the demo owner unless told):
// its account, its log and its store sessions, entering the shared demo store.
#pragma once

#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "app/service/local_settings.h"
#include "app/service/store_api.h"
#include "app/store/store_session_controller.h"
#include "support/await_task.h"
#include "support/running_service.h"
#include "support/service_client.h"
#include "support/wait_until.h"

namespace lumaro::app::store::testing_support {

inline constexpr char SHARED_STORE[] = "Marelo Market Milano";

struct SignedInProgram {
  QNetworkAccessManager network;
  lumaro::testing::ServiceClient client;
  app::service::AppLog log;
  QTemporaryDir dir;
  QSettings qsettings{dir.filePath("settings.ini"), QSettings::IniFormat};
  app::service::QSettingsLocalSettings settings{qsettings};
  app::service::AccountState account{client.api, settings, log, "/"};
  app::service::OwnedTasks lasting{log};
  StoreSessionController sessions;

  SignedInProgram(const QUrl& base, bool reducedMotion, double windowWidth = 1280,
                  const char* username = lumaro::testing::DEMO_OWNER)
      : client(network, base), sessions({client.api, network, account, log, lasting}, reducedMotion) {
    sessions.setWindowWidth(windowWidth);
    lumaro::testing::awaitTask(account.signIn(username, lumaro::testing::DEMO_PASSWORD));
    if (!account.isAuthenticated()) throw std::runtime_error("sign-in failed");
  }
  QString storeId() const {
    for (const auto& store : account.stores()) {
      if (store.name == SHARED_STORE) return QString::fromStdString(store.id);
    }
    throw std::runtime_error("the shared demo store is missing");
  }
  StoreDataProvider* enter() {
    account.enterStore(storeId());
    if (!lumaro::testing::waitUntil([this] {
          return sessions.provider() && sessions.provider()->bootState() == StoreStates::BootState::Ready;
        })) {
      throw std::runtime_error("the store did not load");
    }
    return sessions.provider();
  }
  bool storeOpen() const { return account.storeSessionId().has_value(); }
  bool logged(const QString& text) const {
    return std::any_of(log.entries().begin(), log.entries().end(),
                       [&](const app::service::AppLogEntry& entry) { return entry.msg == text; });
  }
  // The first product's department and id.
  std::pair<std::string, std::string> firstProduct() const {
    const auto& snapshot = *sessions.provider()->snapshot();
    for (const auto& [repartoId, products] : snapshot.productsByReparto->entries()) {
      if (!products->empty()) return {repartoId, products->front()->id};
    }
    throw std::runtime_error("the store has no products");
  }
  // A product's price in the service's copy.
  std::string savedPrice(const std::string& repartoId, const std::string& productId) {
    const auto saved = lumaro::testing::awaitTask(app::service::apiLoadStore(client.api, storeId()));
    for (const auto& product : *saved.snapshot.productsByReparto->find(repartoId)->get()) {
      if (product->id == productId) return product->price.value_or("");
    }
    throw std::runtime_error("the product is gone");
  }
};

}  // namespace lumaro::app::store::testing_support
