// Pictures the program stores (a product's image, a store's logo, a profile
// picture): shrunk on this machine to a small JPEG, then uploaded to the
// service's media storage, which answers the public address to keep. The
// rules are the core's (core/workspace/image_compression.h).
#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/service/api_client.h"
#include "app/service/media_api.h"
#include "app/service/owned_tasks.h"
#include "app/store/store_data_provider.h"

namespace lumaro::app::workspace {

struct CompressedImage {
  QByteArray jpeg;
  QSize size;
  // "data:image/jpeg;base64,…"
  QString dataUrl() const;
};

// The file's picture as the user sees it (its EXIF orientation applied),
// longest side at most 256 pixels, as a JPEG of quality 80. Throws
// protocol::UserError with the user's text: not a picture by its content,
// unreadable, not decodable (a truncated file, or one declaring more pixels
// than MAX_SOURCE_PIXELS: nothing is allocated for it), no drawing surface,
// or too large after compression.
CompressedImage compressImageFile(const QString& path);

// Compresses the file and uploads it (presigned storage, else the service's
// own); the stored picture's public address. Nothing is sent for a picture
// that fails compression.
QCoro::Task<QString> uploadCompressedImage(service::ApiClient& api, QNetworkAccessManager& network, QString path,
                                           service::MediaKind kind, std::optional<QString> storeId);

// The upload a view starts: one at a time, its outcome as a signal.
class ImageUploader : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The open store whose connection the uploads use and whose id goes with "product" and "store_avatar".
  Q_PROPERTY(lumaro::app::store::StoreDataProvider* provider READ provider WRITE setProvider NOTIFY providerChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

 public:
  enum class Kind { Product, StoreAvatar, UserAvatar };
  Q_ENUM(Kind)

  explicit ImageUploader(QObject* parent = nullptr);
  ~ImageUploader() override;

  store::StoreDataProvider* provider() const { return provider_; }
  void setProvider(store::StoreDataProvider* provider);
  bool busy() const { return busy_; }

  // A local file (file:// address); ignored while an upload runs or without a store.
  Q_INVOKABLE void upload(const QUrl& file, lumaro::app::workspace::ImageUploader::Kind kind);
  // The same, awaited; none when it did not start or failed (the failure is signalled).
  QCoro::Task<std::optional<QString>> uploadFile(QString path, Kind kind);

 signals:
  void providerChanged();
  void busyChanged();
  void uploaded(const QString& publicUrl);
  void failed(const QString& message);

 private:
  void setBusy(bool busy);

  QPointer<store::StoreDataProvider> provider_;
  bool busy_ = false;
  std::optional<service::OwnedTasks> tasks_;  // made with the provider's log
};

}  // namespace lumaro::app::workspace
