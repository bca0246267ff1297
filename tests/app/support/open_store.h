// An operator's program signed in to the real service, and a store it has
// open: the fixture of every test that edits a store as a user would.
#pragma once

#include <QNetworkAccessManager>
#include <memory>
#include <stdexcept>

#include "app/store/store_data_provider.h"
#include "support/await_task.h"
#include "support/program_account.h"
#include "support/running_service.h"
#include "support/wait_until.h"

namespace lumaro::testing {

// One operator's program, signed in.
struct Operator : ProgramAccount {
  QNetworkAccessManager& network;

  Operator(QNetworkAccessManager& network, const QUrl& base, const char* username)
      : ProgramAccount(network, base), network(network) {
    awaitTask(account.signIn(username, DEMO_PASSWORD));
    if (!account.isAuthenticated()) throw std::runtime_error("sign-in failed");
  }
};

// A provider whose store is loaded and whose event stream is connected.
struct OpenStore {
  bool live = false;
  std::unique_ptr<app::store::StoreDataProvider> provider;

  // The shared demo store unless `storeId` names another.
  explicit OpenStore(Operator& op, int debounceMs = app::store::StoreDataProvider::SAVE_DEBOUNCE_MS,
                     QString storeId = {}) {
    using app::store::StoreDataProvider;
    StoreDataProvider::Options options;
    options.reducedMotion = true;
    options.saveDebounceMs = debounceMs;
    provider = std::make_unique<StoreDataProvider>(
        StoreDataProvider::Services{op.client.api, op.network, op.account, op.log, op.lasting, &op.deviceProfiles},
        storeId.isEmpty() ? op.storeId() : storeId, options);
    QObject::connect(&provider->liveSync(), &app::store::StoreLiveSync::connected, [this] { live = true; });
    if (!waitUntil([this] { return provider->bootState() == app::store::StoreStates::BootState::Ready && live; })) {
      throw std::runtime_error("the store did not load: " + provider->bootError().toStdString());
    }
  }
  app::store::StoreDataProvider* operator->() { return provider.get(); }
  app::store::StoreDataProvider& operator*() { return *provider; }
  bool settled() const {
    return provider->saveStatus() == lumaro::store::SaveStatus::saved && !provider->hasPendingSave() &&
           !provider->isSaveTimerRunning();
  }
};

}  // namespace lumaro::testing
