// The open store's session: one store data provider per store id, made when
// the account enters a store and dropped when it leaves. A new store id
// always starts a fresh provider.
#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QList>
#include <QPointer>
#include <QQmlError>
#include <QtQml/qqmlregistration.h>

#include "app/store/store_data_provider.h"

namespace lumaro::storedata {

class StoreSessionController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the program at start-up")
  Q_PROPERTY(StoreDataProvider* provider READ provider NOTIFY providerChanged)
  // The phone layout has no store frame: a provider made then shows its
  // loading card full-window.
  Q_PROPERTY(bool phoneLayout READ phoneLayout WRITE setPhoneLayout NOTIFY phoneLayoutChanged)

 public:
  StoreSessionController(StoreDataProvider::Services services, bool reducedMotion, QObject* parent = nullptr);
  ~StoreSessionController() override;

  StoreDataProvider* provider() const { return provider_; }
  // The engine's script failures: one raised by the store's own views while
  // a store is open is that store's failure, shown by its error card.
  void reportViewErrors(const QList<QQmlError>& errors);
  bool phoneLayout() const { return phoneLayout_; }
  void setPhoneLayout(bool phone);

 signals:
  void providerChanged();
  void phoneLayoutChanged();

 private:
  void followStoreSession();

  StoreDataProvider::Services services_;
  bool reducedMotion_;
  bool phoneLayout_ = false;
  QString storeId_;
  QPointer<StoreDataProvider> provider_;
};

}  // namespace lumaro::storedata
