// The Hub screen's state over the account: the visible stores, the figures
// for the statistics panel, the empty message, the header's version and
// picture, whether a store is open over it, and the rule for entering a
// store. The account is any object with the account state's members (user,
// userAvatar, isOwner, stores, hubStats, storeSessionId, isStoreClosing and
// enterStore(id)).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include "app/hub/hub_stats_model.h"

namespace lumaro::hubview {

// Windows this wide or narrower get the phone layout.
inline constexpr double HUB_COMPACT_MAX_WIDTH = 767;

class HubScreen : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* account READ account WRITE setAccount NOTIFY accountChanged)
  Q_PROPERTY(bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY reducedMotionChanged)
  Q_PROPERTY(double viewWidth READ viewWidth WRITE setViewWidth NOTIFY viewWidthChanged)
  Q_PROPERTY(bool compact READ compact NOTIFY viewWidthChanged)
  Q_PROPERTY(bool signedIn READ signedIn NOTIFY accountDataChanged)
  Q_PROPERTY(QVariantList visibleStores READ visibleStores NOTIFY accountDataChanged)
  Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY accountDataChanged)
  Q_PROPERTY(QString userPicture READ userPicture NOTIFY accountDataChanged)
  Q_PROPERTY(QString versionTag READ versionTag CONSTANT)
  Q_PROPERTY(bool storeOpen READ storeOpen NOTIFY storeSessionChanged)
  Q_PROPERTY(bool storeClosing READ storeClosing NOTIFY storeSessionChanged)
  // False while a store is open or closing over the Hub: no input, hidden
  // from assistive technology.
  Q_PROPERTY(bool interactive READ interactive NOTIFY storeSessionChanged)
  Q_PROPERTY(HubStatsModel* stats READ stats CONSTANT)

 public:
  explicit HubScreen(QObject* parent = nullptr);

  QObject* account() const { return account_; }
  void setAccount(QObject* account);
  bool reducedMotion() const { return reducedMotion_; }
  void setReducedMotion(bool reduced);
  double viewWidth() const { return viewWidth_; }
  void setViewWidth(double width);
  bool compact() const { return viewWidth_ > 0 && viewWidth_ <= HUB_COMPACT_MAX_WIDTH; }

  bool signedIn() const;
  QVariantList visibleStores() const { return visibleStores_; }
  QString emptyMessage() const;
  QString userPicture() const;
  QString versionTag() const;
  bool storeOpen() const;
  bool storeClosing() const;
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

 private slots:
  void readAccount();
  void readStoreSession();

 private:
  QVariant member(const char* name) const;
  void follow(const char* property, const char* slot);

  QPointer<QObject> account_;
  bool reducedMotion_ = false;
  double viewWidth_ = 0;
  QVariantList visibleStores_;
  HubStatsModel stats_;
};

}  // namespace lumaro::hubview
