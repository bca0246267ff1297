// The item that holds one open store's views (StoreSession's root). It tells
// its store sessions that it is there, so that a script failure raised in any
// document its views are made of (the store's own files and the shared
// components they use) counts as that store's failure.
#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace lumaro::app::store {

class StoreSessionController;

class StoreViewScope : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_MOC_INCLUDE("app/store/store_session_controller.h")
  Q_PROPERTY(lumaro::app::store::StoreSessionController* sessions READ sessions WRITE setSessions NOTIFY
                 sessionsChanged REQUIRED)

 public:
  using QQuickItem::QQuickItem;

  StoreSessionController* sessions() const { return sessions_; }
  void setSessions(StoreSessionController* sessions);

  // The documents whose objects make up these views now.
  QSet<QUrl> documents() const;

 signals:
  void sessionsChanged();

 private:
  QPointer<StoreSessionController> sessions_;
};

}  // namespace lumaro::app::store
