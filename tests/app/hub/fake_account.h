// An account stand-in with the account state's QML-facing members, so the
// Hub's views can be shown for owners and members, with stores open or not.
#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace lumaro::testing {

class FakeAccount : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantMap user MEMBER user NOTIFY userChanged)
  Q_PROPERTY(QString userAvatar MEMBER userAvatar NOTIFY userChanged)
  Q_PROPERTY(bool isOwner MEMBER isOwner NOTIFY userChanged)
  Q_PROPERTY(QVariantList stores MEMBER stores NOTIFY storesChanged)
  Q_PROPERTY(QVariantMap hubStats MEMBER hubStats NOTIFY hubStatsChanged)
  Q_PROPERTY(QString storeSessionId MEMBER storeSessionId NOTIFY storeSessionChanged)
  Q_PROPERTY(bool isStoreClosing MEMBER isStoreClosing NOTIFY storeClosingChanged)

 public:
  QVariantMap user{{"id", "u1"}, {"username", "anna"}, {"name", "Anna Rossi"}, {"accountRole", "owner"}};
  QString userAvatar;
  bool isOwner = true;
  QVariantList stores;
  QVariantMap hubStats{{"syncCount", 10}, {"startedAt", QVariant()}};
  QString storeSessionId;
  bool isStoreClosing = false;
  QStringList entered;

  Q_INVOKABLE void enterStore(const QString& storeId) { entered << storeId; }

  void openStore(const QString& id) {
    storeSessionId = id;
    emit storeSessionChanged();
  }
  void setClosing(bool closing) {
    isStoreClosing = closing;
    emit storeClosingChanged();
  }
  void setStores(QVariantList list) {
    stores = std::move(list);
    emit storesChanged();
  }

 signals:
  void userChanged();
  void storesChanged();
  void hubStatsChanged();
  void storeSessionChanged();
  void storeClosingChanged();
};

inline QVariantMap storeAt(const QString& id, const QString& name, QVariant lat, QVariant lng,
                           bool active = true, double tags = 0, double products = 0) {
  return {{"id", id},
          {"name", name},
          {"address", "Via " + name + " 1"},
          {"city", "Milano"},
          {"lat", lat},
          {"lng", lng},
          {"isActive", active},
          {"tagCount", tags},
          {"productCount", products},
          {"storeKind", "market"}};
}

}  // namespace lumaro::testing
