// An account stand-in with figures of the test's choosing, so the Hub's
// views can be shown for owners and members, with stores open or not.
#pragma once

#include <QStringList>
#include <optional>
#include <vector>

#include "app/account/account_view.h"

namespace lumaro::testing {

// Fills in only the id, the names and the role; the other profile fields keep their defaults.
// Views greet this user as "Anna Rossi".
inline protocol::UserProfile ownerAnna() {
  protocol::UserProfile user;
  user.id = "u1";
  user.username = "anna";
  user.name = "Anna Rossi";
  user.accountRole = "owner";
  return user;
}

class FakeAccount : public app::account::AccountView {
  Q_OBJECT

 public:
  // The fields are public so that a test can set them before a view is attached. Writing one
  // directly emits nothing; once a view is listening, use the setters below or emit the signal by
  // hand.
  std::optional<protocol::UserProfile> signedIn = ownerAnna();
  std::vector<protocol::StoreSummary> storeList;
  protocol::HubStats figures{10, std::nullopt};
  QString openStoreId;
  bool closing = false;
  // Ids in the order they were requested. enterStore only records: it leaves openStoreId alone, so
  // a test that needs the store open calls openStore itself.
  QStringList entered;

  bool bootstrapping() const override { return false; }
  QString restoreErrorText() const override { return {}; }
  bool isAuthenticated() const override { return signedIn.has_value(); }
  bool signingIn() const override { return false; }
  QString errorText() const override { return {}; }
  const std::optional<protocol::UserProfile>& user() const override { return signedIn; }
  const std::vector<protocol::StoreSummary>& stores() const override { return storeList; }
  const protocol::HubStats& hubStats() const override { return figures; }
  QString storeSessionIdText() const override { return openStoreId; }
  bool isStoreClosing() const override { return closing; }
  void retrySessionRestore() override {}
  void submitSignIn(const QString&, const QString&) override {}
  void enterStore(const QString& storeId) override { entered << storeId; }
  void requestExit() override {}

  // Needs a signed-in user, since signedIn is dereferenced unchecked. Like the other setters it
  // stores the value first and emits afterwards, so a listener that reads back in its slot gets
  // the new one.
  void setRole(const char* role) {
    signedIn->accountRole = role;
    emit userChanged();
  }
  // An empty id stands for no open store, which is how a test returns to the Hub.
  void openStore(const QString& id) {
    openStoreId = id;
    emit storeSessionChanged();
  }
  void setClosing(bool isClosing) {
    closing = isClosing;
    emit storeClosingChanged();
  }
  void setStores(std::vector<protocol::StoreSummary> list) {
    storeList = std::move(list);
    emit storesChanged();
  }
};

// The address is built from the name and the city is Milano whatever the coordinates: "Duomo"
// gives "Via Duomo 1". Tests look up card rows by that address, so names should differ within a
// test.
inline protocol::StoreSummary storeAt(const QString& id, const QString& name, std::optional<double> lat,
                                      std::optional<double> lng, bool active = true, double tags = 0,
                                      double products = 0) {
  protocol::StoreSummary store;
  store.id = id.toStdString();
  store.name = name.toStdString();
  store.address = "Via " + name.toStdString() + " 1";
  store.city = "Milano";
  store.lat = lat;
  store.lng = lng;
  store.isActive = active;
  store.tagCount = tags;
  store.productCount = products;
  store.storeKind = "market";
  return store;
}

}  // namespace lumaro::testing
