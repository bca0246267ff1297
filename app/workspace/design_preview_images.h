// Label design previews as images a QML `Image` shows: the address names the
// store and the design, and the image provider fetches the preview through
// the program's preview cache. A failed request shows nothing and is asked
// again the next time the address is shown.
#pragma once

#include <QObject>
#include <QQuickAsyncImageProvider>
#include <QString>

#include "app/service/app_log.h"
#include "app/service/design_previews.h"
#include "app/service/owned_tasks.h"

namespace lumaro::app::workspace {

// The image provider's name in the QML engine.
inline constexpr char DESIGN_PREVIEW_PROVIDER[] = "designpreview";

// "image://designpreview/{storeId}:{designId}", each id percent-encoded; empty when either is empty.
QString fetchDesignTemplatePreviewUrl(const QString& storeId, const QString& designId);

class DesignPreviewImageProvider : public QQuickAsyncImageProvider {
 public:
  // Made on the program's thread, where the cache and its requests live.
  DesignPreviewImageProvider(service::DesignPreviewCache& cache, service::AppLog& log);
  ~DesignPreviewImageProvider() override;

  // Called on the engine's image thread; the request runs on the program's thread.
  QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

 private:
  service::DesignPreviewCache& cache_;
  QObject home_;  // lives on the program's thread: the requests start there
  service::OwnedTasks tasks_;
};

}  // namespace lumaro::app::workspace
