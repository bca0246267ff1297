/*
 * Shows an image, decoded from a data URL or fetched over the network, cropped to an ellipse.
 * setSource drops the old image and starts load; both routes end in show, which replaces the image
 * only if decoding succeeds.
 */
#include "app/hub/hub_picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QQmlEngine>
#include <algorithm>

namespace lumaro::app::hub {

// The header is what lies between "data:" and the first comma; without a base64 suffix the payload
// is percent-decoded, so "data:,a%20b" gives "a b".
QByteArray dataUrlBytes(const QString& url) {
  if (!url.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) return {};
  const auto comma = url.indexOf(QLatin1Char(','));
  if (comma < 0) return {};
  const auto header = url.mid(5, comma - 5);
  const auto payload = url.mid(comma + 1).toUtf8();
  if (header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) return QByteArray::fromBase64(payload);
  return QByteArray::fromPercentEncoding(payload);
}

HubPicture::HubPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
  connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

HubPicture::~HubPicture() {
  if (reply_) reply_->abort();
}

void HubPicture::setSource(const QString& source) {
  if (source == source_) return;
  source_ = source;
  emit sourceChanged();
  load();
}

void HubPicture::load() {
  // Aborting emits finished with an error, so the handler below frees the old reply without
  // showing it.
  if (reply_) reply_->abort();
  const bool wasReady = ready();
  image_ = {};
  const auto inline_ = dataUrlBytes(source_);
  if (!inline_.isEmpty()) {
    show(inline_);
  } else if (auto* engine = qmlEngine(this); engine && !source_.trimmed().isEmpty()) {
    reply_ = engine->networkAccessManager()->get(QNetworkRequest(QUrl(source_)));
    connect(reply_, &QNetworkReply::finished, this, [this, reply = reply_] {
      reply->deleteLater();
      if (reply->error() == QNetworkReply::NoError) show(reply->readAll());
    });
  }
  if (wasReady && !ready()) emit readyChanged();
  update();
}

void HubPicture::show(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer);
  // Pictures smaller than four times the item (the generated avatar is a
  // 100-unit SVG) are read larger, so they stay sharp on dense screens.
  const QSize target = (size().isEmpty() ? QSizeF(40, 40) : size()).toSize() * 4;
  const QSize natural = reader.size();
  if (natural.isValid() && natural.width() < target.width())
    reader.setScaledSize(natural.scaled(target, Qt::KeepAspectRatioByExpanding));
  const auto image = reader.read();
  if (image.isNull()) return;
  image_ = image;
  emit readyChanged();
  update();
}

void HubPicture::paint(QPainter* painter) {
  if (image_.isNull()) return;
  // Cover: the image's shorter side fills the circle; a textured ellipse keeps the edge smooth.
  const double scale = std::max(width() / image_.width(), height() / image_.height());
  QBrush brush(image_);
  brush.setTransform(QTransform::fromTranslate((width() - image_.width() * scale) / 2,
                                               (height() - image_.height() * scale) / 2)
                         .scale(scale, scale));
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->setPen(Qt::NoPen);
  painter->setBrush(brush);
  painter->drawEllipse(QRectF(0, 0, width(), height()));
}

}  // namespace lumaro::app::hub
