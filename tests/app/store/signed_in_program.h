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
#include "support/program_account.h"
#include "support/running_service.h"
#include "support/service_client.h"
#include "support/wait_until.h"

namespace lumaro::app::store::testing_support {

using lumaro::testing::SHARED_STORE;

// Owned first: the account's connection is made on it.
struct OwnNetwork {
  QNetworkAccessManager network;
};

struct SignedInProgram : OwnNetwork, lumaro::testing::ProgramAccount {
  StoreSessionController sessions;

  SignedInProgram(const QUrl& base, bool reducedMotion, double windowWidth = 1280,
                  const char* username = lumaro::testing::DEMO_OWNER)
      : ProgramAccount(network, base), sessions({client.api, network, account, log, lasting}, reducedMotion) {
    sessions.setWindowWidth(windowWidth);
    lumaro::testing::awaitTask(account.signIn(username, lumaro::testing::DEMO_PASSWORD));
    if (!account.isAuthenticated()) throw std::runtime_error("sign-in failed");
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
