#include "app/workspace/image_upload.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QPainter>

#include "app/service/text_conversion.h"
#include "app/store/store_data_provider.h"
#include "app/workspace/ignoring_result.h"
#include "core/protocol/user_error.h"
#include "core/workspace/image_compression.h"

namespace lumaro::app::workspace {
namespace {

namespace rules = lumaro::workspace;

[[noreturn]] void refuse(std::string_view text) { throw protocol::UserError(std::string(text)); }

// Where the first scan (SOS) starts, walking the marker segments from the
// start (an EXIF thumbnail inside its segment is passed over); -1 when none.
qsizetype firstScan(const QByteArray& data) {
  const auto byte = [&data](qsizetype at) { return static_cast<unsigned char>(data[at]); };
  qsizetype at = 2;  // after SOI
  while (at + 4 <= data.size()) {
    if (byte(at) != 0xFF) return -1;
    const auto marker = byte(at + 1);
    if (marker == 0xFF) {  // fill byte
      ++at;
    } else if (marker == 0xDA) {
      return at;
    } else if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without a length
      at += 2;
    } else {
      const int length = (byte(at + 2) << 8) | byte(at + 3);
      if (length < 2) return -1;
      at += 2 + length;
    }
  }
  return -1;
}

// A JPEG cut short decodes without complaint, its missing rows grey: the
// image must end (EOI) after its first scan starts. Found from the end, the
// EOI of a whole file costs nothing to find.
bool jpegIsComplete(const QByteArray& data) {
  const auto scan = firstScan(data);
  return scan >= 0 && data.lastIndexOf("\xFF\xD9") > scan;
}

QImage decode(const QByteArray& data, const QString& mediaType) {
  if (mediaType == QLatin1String("image/jpeg") && !jpegIsComplete(data)) refuse(rules::IMAGE_INVALID);
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize declared = reader.size();
  if (!declared.isValid() || !rules::isDecodableSize({declared.width(), declared.height()})) {
    refuse(rules::IMAGE_INVALID);
  }
  // Decoded straight at the final size where the format can (a JPEG's DCT
  // scaling): a photo is never held at full size. Scaling before the EXIF
  // rotation gives the same sides: the scale depends on the longest one.
  const auto target = rules::compressedImageSize({declared.width(), declared.height()});
  const QSize scaled(static_cast<int>(target.width), static_cast<int>(target.height));
  if (scaled != declared) reader.setScaledSize(scaled);
  QImage image;
  if (!reader.read(&image) || image.isNull()) refuse(rules::IMAGE_INVALID);
  return image;
}

// The picture drawn on an opaque surface of its final size, as a JPEG is.
QImage drawn(const QImage& image) {
  const auto target = rules::compressedImageSize({image.width(), image.height()});
  const QSize size(static_cast<int>(target.width), static_cast<int>(target.height));
  QImage canvas(size, QImage::Format_RGB32);
  if (canvas.isNull()) refuse(rules::IMAGE_NO_CANVAS);
  canvas.fill(Qt::white);  // transparent pixels show as on a white page
  QPainter painter(&canvas);
  if (!painter.isActive()) refuse(rules::IMAGE_NO_CANVAS);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(QPoint(0, 0), size), image);
  return canvas;
}

}  // namespace

QString CompressedImage::dataUrl() const {
  return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpeg.toBase64());
}

CompressedImage compressImageFile(const QString& path) {
  const auto mediaType = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent).name();
  if (!rules::isImageMediaType(mediaType.toStdString())) refuse(rules::IMAGE_NOT_AN_IMAGE);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) refuse(rules::IMAGE_UNREADABLE);
  const QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError) refuse(rules::IMAGE_UNREADABLE);

  const QImage canvas = drawn(decode(data, mediaType));
  QByteArray jpeg;
  QBuffer out(&jpeg);
  out.open(QIODevice::WriteOnly);
  QImageWriter writer(&out, "jpeg");
  writer.setQuality(rules::JPEG_QUALITY);
  if (!writer.write(canvas)) refuse(rules::IMAGE_NO_CANVAS);
  const auto base64Length = static_cast<std::size_t>(4 * ((jpeg.size() + 2) / 3));
  if (rules::exceedsMaxBytes(rules::estimatedBytes(base64Length))) refuse(rules::IMAGE_TOO_LARGE);
  return {jpeg, canvas.size()};
}

QCoro::Task<QString> uploadCompressedImage(service::ApiClient& api, QNetworkAccessManager& network, QString path,
                                           service::MediaKind kind, std::optional<QString> storeId) {
  const auto image = compressImageFile(path);
  if (rules::exceedsMaxBytes(image.jpeg.size())) refuse(rules::IMAGE_TOO_LARGE);
  auto uploading = service::uploadImage(api, network, kind, std::move(storeId), image.jpeg);
  co_return co_await std::move(uploading);
}

// ---- the view's uploader -------------------------------------------------------------------------

ImageUploader::ImageUploader(QObject* parent) : QObject(parent) {}

ImageUploader::~ImageUploader() = default;

void ImageUploader::setProvider(store::StoreDataProvider* provider) {
  if (provider_ || !provider) return;  // one uploader serves one store session
  provider_ = provider;
  tasks_.emplace(provider->log());
  emit providerChanged();
}

void ImageUploader::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  emit busyChanged();
}

QCoro::Task<std::optional<QString>> ImageUploader::uploadFile(QString path, Kind kind) {
  if (!provider_ || busy_) co_return std::nullopt;
  const auto mediaKind = kind == Kind::Product       ? service::MediaKind::product
                         : kind == Kind::StoreAvatar ? service::MediaKind::storeAvatar
                                                     : service::MediaKind::userAvatar;
  const auto storeId = kind == Kind::UserAvatar ? std::nullopt : std::optional<QString>(provider_->storeId());
  setBusy(true);
  QPointer<ImageUploader> self(this);
  std::optional<QString> publicUrl;
  QString failure;
  try {
    auto uploading = uploadCompressedImage(provider_->api(), provider_->network(), path, mediaKind, storeId);
    publicUrl = co_await std::move(uploading);
  } catch (const std::exception& error) {
    failure = QString::fromUtf8(error.what());
  }
  if (!self) co_return publicUrl;
  setBusy(false);
  if (publicUrl) {
    emit uploaded(*publicUrl);
  } else {
    emit failed(failure);
  }
  co_return publicUrl;
}

void ImageUploader::upload(const QUrl& file, Kind kind) {
  if (!tasks_ || busy_ || !file.isLocalFile()) return;
  tasks_->start(ignoringResult(uploadFile(file.toLocalFile(), kind)), QStringLiteral("Caricamento immagine"));
}

}  // namespace lumaro::app::workspace
