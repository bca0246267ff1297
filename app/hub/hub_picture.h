// The user's picture in a circle: a data URL (the generated avatar) or the
// address of an uploaded image, scaled to cover the item.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QUrl>

class QNetworkReply;

namespace lumaro::app::hub {

class HubPicture : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
  Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

 public:
  explicit HubPicture(QQuickItem* parent = nullptr);
  ~HubPicture() override;

  QString source() const { return source_; }
  void setSource(const QString& source);
  bool ready() const { return !image_.isNull(); }
  void paint(QPainter* painter) override;

 signals:
  void sourceChanged();
  void readyChanged();

 private:
  void load();
  void show(const QByteArray& bytes);

  QString source_;
  QImage image_;
  QPointer<QNetworkReply> reply_;
};

// The bytes of a data URL ("data:[type][;base64],payload"); empty when it is not one.
QByteArray dataUrlBytes(const QString& url);

}  // namespace lumaro::app::hub
