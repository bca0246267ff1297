/*
 * Uploads a JPEG and returns its public URL. uploadImage first asks the service for a presigned
 * URL; with one in hand it puts the bytes there through putToStorage, and when the service's error
 * calls for it, it posts them as Base64 to the service instead. Both ways start from the same
 * mediaBody and end in publicUrlOf.
 */
#include "app/service/media_api.h"

#include <QNetworkReply>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

#include "app/service/owned_reply.h"
#include "app/service/api_json.h"
#include "core/protocol/store_errors.h"
#include "core/protocol/user_error.h"
#include "core/protocol/wire_records.h"

namespace lumaro::app::service {
namespace {

constexpr char JPEG[] = "image/jpeg";

std::string kindText(MediaKind kind) {
  switch (kind) {
    case MediaKind::product: return "product";
    case MediaKind::storeAvatar: return "store_avatar";
    case MediaKind::userAvatar: return "user_avatar";
  }
  // Reached only by a value outside the enum; the switch has no default, so compilers can warn
  // when a new kind is not handled.
  return "product";
}

// Holds the members common to the presign and the local request. A store id passed with a user
// avatar is left out.
boost::json::object mediaBody(MediaKind kind, const std::optional<QString>& storeId) {
  boost::json::object body{{"kind", kindText(kind)}};
  if (storeId && kind != MediaKind::userAvatar) body["storeId"] = toStdString(*storeId);
  body["contentType"] = JPEG;
  return body;
}

QString publicUrlOf(const std::optional<boost::json::value>& answer) {
  return QString::fromStdString(protocol::stringMember(answer ? &*answer : nullptr, "publicUrl").value_or(""));
}

// The storage URL comes from the service's answer; only web URLs are used so
// that an answer can never make the program write a local file.
bool isWebUrl(const QUrl& url) {
  return url.isValid() && (url.scheme() == "https" || url.scheme() == "http") && !url.host().isEmpty();
}

// Checks the URL before any request is made, and reports a refused URL and a failed transfer with
// the same error.
QCoro::Task<void> putToStorage(QNetworkAccessManager& network, QUrl uploadUrl, QByteArray jpeg) {
  if (!isWebUrl(uploadUrl)) throw protocol::UserError(protocol::STORAGE_UPLOAD_FAILED);
  QNetworkRequest request(uploadUrl);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(JPEG));
  OwnedReply reply(network.put(request, jpeg));
  co_await reply.get();
  // The attribute is invalid when no HTTP answer arrived, for example after a failed connection.
  // Of the statuses, 200 to 299 pass and 300 already fails.
  const auto status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid() || status.toInt() < 200 || status.toInt() > 299) {
    throw protocol::UserError(protocol::STORAGE_UPLOAD_FAILED);
  }
}

}  // namespace

QCoro::Task<QString> uploadImage(ApiClient& api, QNetworkAccessManager& network, MediaKind kind,
                                 std::optional<QString> storeId, QByteArray jpeg) {
  auto presignBody = mediaBody(kind, storeId);
  // The size of the raw JPEG, the same bytes that are put to storage later, not of their Base64
  // form.
  presignBody["contentLength"] = jpeg.size();
  const auto presignRequest = detail::jsonRequest("POST", presignBody);
  const QString presignPath = "/media/presign";
  std::optional<boost::json::value> presigned;
  // C++ forbids co_await inside a catch handler, so the handler only sets this flag and the local
  // upload runs after it.
  bool useLocal = false;
  try {
    auto call = api.apiFetch(presignPath, presignRequest);
    presigned = co_await std::move(call);
  } catch (const protocol::ApiError& error) {
    if (!protocol::needsLocalMediaUpload(error.status(), error.what())) throw;
    useLocal = true;
  }

  if (useLocal) {
    auto localBody = mediaBody(kind, storeId);
    localBody["dataBase64"] = jpeg.toBase64().toStdString();
    const auto localRequest = detail::jsonRequest("POST", localBody);
    const QString localPath = "/media/local";
    auto call = api.apiFetch(localPath, localRequest);
    const auto answer = co_await std::move(call);
    co_return publicUrlOf(answer);
  }

  // A missing answer or uploadUrl becomes an empty QUrl, which putToStorage refuses with
  // STORAGE_UPLOAD_FAILED.
  const auto uploadUrl =
      QUrl(QString::fromStdString(protocol::stringMember(presigned ? &*presigned : nullptr, "uploadUrl").value_or("")));
  auto call = putToStorage(network, uploadUrl, jpeg);
  co_await std::move(call);
  // The public URL was already in the presign answer, but it is returned only once the bytes are
  // stored.
  co_return publicUrlOf(presigned);
}

}  // namespace lumaro::app::service
