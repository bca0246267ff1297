// The Hub screen's state over the account: the visible stores, the figures
// for the statistics panel, the empty message, the header's version and
// picture, whether a store is open over it, and the rule for entering a
// store.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

#include "app/account/account_view.h"
#include "app/hub/hub_stats_model.h"
#include "app/hub/hub_stores.h"

namespace lumaro::app::hub {

class HubScreen : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(lumaro::app::account::AccountView* account READ account WRITE setAccount NOTIFY accountChanged)
  Q_PROPERTY(bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY reducedMotionChanged)
  Q_PROPERTY(double viewWidth READ viewWidth WRITE setViewWidth NOTIFY viewWidthChanged)
  Q_PROPERTY(bool compact READ compact NOTIFY viewWidthChanged)
  Q_PROPERTY(bool signedIn READ signedIn NOTIFY accountDataChanged)
  Q_PROPERTY(lumaro::app::hub::HubStores visibleStores READ visibleStores NOTIFY accountDataChanged)
  Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY accountDataChanged)
  Q_PROPERTY(QString userPicture READ userPicture NOTIFY accountDataChanged)
  Q_PROPERTY(QString versionTag READ versionTag CONSTANT)
  Q_PROPERTY(bool storeOpen READ storeOpen NOTIFY storeSessionChanged)
  Q_PROPERTY(bool storeClosing READ storeClosing NOTIFY storeSessionChanged)
  // False while a store is open or closing over the Hub: no input, hidden
  // from assistive technology.
  Q_PROPERTY(bool interactive READ interactive NOTIFY storeSessionChanged)
  Q_PROPERTY(lumaro::app::hub::HubStatsModel* stats READ stats CONSTANT)

 public:
  explicit HubScreen(QObject* parent = nullptr);

  account::AccountView* account() const { return account_; }
  void setAccount(account::AccountView* account);
  bool reducedMotion() const { return reducedMotion_; }
  void setReducedMotion(bool reduced);
  double viewWidth() const { return viewWidth_; }
  void setViewWidth(double width);
  // The phone layout's narrow window.
  bool compact() const;

  bool signedIn() const { return account_ && account_->user().has_value(); }
  const HubStores& visibleStores() const { return visibleStores_; }
  QString emptyMessage() const;
  QString userPicture() const { return account_ ? account_->userAvatar() : QString(); }
  QString versionTag() const;
  bool storeOpen() const { return account_ && account_->storeOpen(); }
  bool storeClosing() const { return account_ && account_->isStoreClosing(); }
  bool interactive() const { return !storeOpen() && !storeClosing(); }
  HubStatsModel* stats() { return &stats_; }

  // Enters the store when it is active and no store is open or closing;
  // returns whether it did.
  Q_INVOKABLE bool enterStore(const QString& storeId);

 signals:
  void accountChanged();
  void reducedMotionChanged();
  void viewWidthChanged();
  void accountDataChanged();
  void storeSessionChanged();

 private:
  void readAccount();
  void readStoreSession();

  QPointer<account::AccountView> account_;
  bool reducedMotion_ = false;
  double viewWidth_ = 0;
  HubStores visibleStores_;
  HubStatsModel stats_;
};

}  // namespace lumaro::app::hub
