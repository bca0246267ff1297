/*
 * Builds the requests for a store's documents and turns the answers into protocol records. The
 * calls take their path from documentsPath, send it through the ApiClient and await the answer.
 * List and create then read one member of the body, delete drops the answer, and download hands on
 * the blob as it came. Nothing is caught here, so what the client throws reaches the caller.
 */
#include "app/service/documents_api.h"

#include "app/service/api_json.h"

namespace lumaro::app::service {
namespace {
QString documentsPath(const QString& storeId) { return "/stores/" + detail::segment(storeId) + "/documents"; }
}  // namespace

QCoro::Task<std::vector<protocol::StoreDocument>> apiListStoreDocuments(ApiClient& api, QString storeId) {
  // Path and request are named locals of the coroutine frame, so they outlive the await even if
  // the fetch holds them by reference.
  const QString path = documentsPath(storeId);
  const ApiRequest request;
  auto call = api.apiFetch(path, request);
  const auto answer = co_await std::move(call);
  co_return protocol::storeDocumentsFromJson(detail::bodyMember(answer, "documents"));
}

QCoro::Task<protocol::StoreDocument> apiCreateStoreDocument(ApiClient& api, QString storeId, QString fileName,
                                                            QString contentType, QByteArray bytes) {
  // Base64 turns 3 bytes into 4 characters: a 3 MB file makes about 4 MB of text, held in memory
  // beside the original bytes.
  const boost::json::object body{
      {"fileName", toStdString(fileName)},
      {"contentType", contentType.isEmpty() ? std::string("application/octet-stream") : toStdString(contentType)},
      {"fileBase64", bytes.toBase64().toStdString()}};
  const auto request = detail::jsonRequest("POST", body);
  const QString path = documentsPath(storeId);
  auto call = api.apiFetch(path, request);
  const auto answer = co_await std::move(call);
  co_return protocol::storeDocumentFromJson(detail::bodyMember(answer, "document"));
}

QCoro::Task<void> apiDeleteStoreDocument(ApiClient& api, QString storeId, QString documentId) {
  const auto request = detail::bodilessRequest("DELETE");
  const QString path = documentsPath(storeId) + "/" + detail::segment(documentId);
  auto call = api.apiFetch(path, request);
  co_await std::move(call);
}

QCoro::Task<ApiBlob> apiDownloadStoreDocument(ApiClient& api, QString storeId, QString documentId) {
  const QString path = documentsPath(storeId) + "/" + detail::segment(documentId) + "/file";
  const ApiRequest request;
  auto call = api.apiFetchBlob(path, request);
  co_return co_await std::move(call);
}

}  // namespace lumaro::app::service
