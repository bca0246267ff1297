/*
 * Answers from memory when it can, otherwise fetches the image and keeps it only on success.
 */
#include "app/service/design_previews.h"

#include <exception>

#include "app/service/api_json.h"
#include "app/service/logging.h"

namespace lumaro::app::service {

QCoro::Task<std::optional<ApiBlob>> DesignPreviewCache::preview(QString storeId, QString designId) {
  const QPair<QString, QString> key(storeId, designId);
  // The entry is added only after the fetch, so two overlapping calls for one design both reach
  // the service, and the later insert replaces the earlier.
  if (const auto found = previews_.constFind(key); found != previews_.constEnd()) co_return *found;
  const QString path = "/stores/" + detail::segment(storeId) + "/design-templates/" + detail::segment(designId) +
                       "/preview";
  const ApiRequest request;
  std::optional<ApiBlob> blob;
  try {
    auto call = api_.apiFetchBlob(path, request);
    blob = co_await std::move(call);
  } catch (const std::exception& error) {
    qCDebug(lcService) << "design preview unavailable:" << error.what();
  }
  if (blob) previews_.insert(key, *blob);
  co_return blob;
}

}  // namespace lumaro::app::service
