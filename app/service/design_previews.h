// Label design previews, kept in memory for the program's lifetime by store
// and design. A failure gives no preview and is not kept, so a later request
// tries again.
#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/service/api_client.h"

namespace lumaro::app::service {

class DesignPreviewCache {
 public:
  explicit DesignPreviewCache(ApiClient& api) : api_(api) {}

  QCoro::Task<std::optional<ApiBlob>> preview(QString storeId, QString designId);

 private:
  ApiClient& api_;
  QHash<QPair<QString, QString>, ApiBlob> previews_;
};

}  // namespace lumaro::app::service
