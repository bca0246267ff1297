/*
 * Turns an image request from the engine's thread into a coroutine on the provider's own thread,
 * giving the engine a response object at once that finishes later. The id is split back into store
 * and design, the cache supplies the bytes, and the decoded picture ends up in the response. A
 * malformed id, a missing blob or undecodable bytes finish it with a null image.
 */
#include "app/workspace/design_preview_images.h"

#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>

namespace lumaro::app::workspace {
namespace {

// One preview on its way; finished with an empty image when it failed.
class PreviewResponse : public QQuickImageResponse {
 public:
  QQuickTextureFactory* textureFactory() const override {
    return QQuickTextureFactory::textureFactoryForImage(image_);
  }
  QString errorString() const override { return image_.isNull() ? QStringLiteral("no preview") : QString(); }
  void finish(QImage image) {
    // Stored before the signal, because the engine reads the texture and the error text once
    // finished() is emitted.
    image_ = std::move(image);
    emit finished();
  }

 private:
  QImage image_;
};

// The ids, size and pointer are taken by value so that they live in the coroutine across the wait;
// the cache is a reference and must outlive the task.
QCoro::Task<void> fetchPreview(service::DesignPreviewCache& cache, QString storeId, QString designId, QSize size,
                               QPointer<PreviewResponse> response) {
  auto fetching = cache.preview(storeId, designId);
  const auto blob = co_await std::move(fetching);
  QImage image;
  if (blob) image = QImage::fromData(blob->bytes);
  // A size with a zero or negative side leaves the picture unscaled. A 400x200 preview asked for
  // at 100x100 becomes 100x50.
  if (!image.isNull() && size.isValid() && !size.isEmpty()) image = image.scaled(size, Qt::KeepAspectRatio);
  // The response may have been deleted during the fetch; the QPointer is null then.
  if (response) response->finish(std::move(image));
}

}  // namespace

QString fetchDesignTemplatePreviewUrl(const QString& storeId, const QString& designId) {
  if (storeId.isEmpty() || designId.isEmpty()) return {};
  // Encoding turns a colon inside an id into "%3A", so the bare colon can separate the two.
  return QStringLiteral("image://") + DESIGN_PREVIEW_PROVIDER + "/" + QUrl::toPercentEncoding(storeId) + ":" +
         QUrl::toPercentEncoding(designId);
}

DesignPreviewImageProvider::DesignPreviewImageProvider(service::DesignPreviewCache& cache, service::AppLog& log)
    : cache_(cache), tasks_(log) {}

DesignPreviewImageProvider::~DesignPreviewImageProvider() = default;

QQuickImageResponse* DesignPreviewImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize) {
  auto* response = new PreviewResponse;
  const auto separator = id.indexOf(':');
  // Above zero rules out both a missing colon (-1) and an empty store id (0).
  const auto storeId = separator > 0 ? QUrl::fromPercentEncoding(id.left(separator).toUtf8()) : QString();
  const auto designId = separator > 0 ? QUrl::fromPercentEncoding(id.mid(separator + 1).toUtf8()) : QString();
  QPointer<PreviewResponse> pending(response);
  // Qt drops calls still queued for home_ when it is destroyed, so the captured this is not used
  // after that.
  QMetaObject::invokeMethod(
      &home_,
      [this, storeId, designId, requestedSize, pending] {
        if (storeId.isEmpty() || designId.isEmpty()) {
          if (pending) pending->finish({});
          return;
        }
        tasks_.start(fetchPreview(cache_, storeId, designId, requestedSize, pending),
                     QStringLiteral("Anteprima design"));
      },
      Qt::QueuedConnection);
  return response;
}

}  // namespace lumaro::app::workspace
