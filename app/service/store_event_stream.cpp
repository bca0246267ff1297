#include "app/service/store_event_stream.h"

#include <QNetworkReply>
#include <exception>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

#include "app/service/owned_reply.h"
#include "app/service/api_json.h"
#include "app/service/logging.h"
#include "core/protocol/api_error.h"
#include "core/protocol/api_messages.h"

namespace lumaro::app::service {
namespace {

// An error answer is read only this far: its text becomes a message, and a
// misbehaving service must not make the program hold an endless body.
constexpr qsizetype MAX_ERROR_TEXT = qsizetype{64} * 1024;

std::optional<int> statusOf(QNetworkReply& reply) {
  const auto status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) return std::nullopt;
  return status.toInt();
}

}  // namespace

QCoro::Task<void> openStoreEvents(ApiClient& api, QNetworkAccessManager& network, QString storeId,
                                  protocol::KnownKind isKnownKind, StoreEventHandler onEvent,
                                  const CancelToken& cancel, std::function<void()> onConnected) {
  if (cancel.isCancelled()) co_return;
  QNetworkRequest request(QUrl(api.apiBase().toString() + "/stores/" + detail::segment(storeId) + "/events"));
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setRawHeader("Accept", "text/event-stream");
  request.setTransferTimeout(0);
  auto tokenCall = api.tokens().getApiToken();
  const auto token = co_await std::move(tokenCall);
  if (token) request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
  if (cancel.isCancelled()) co_return;

  protocol::StoreEventStreamParser parser(std::move(isKnownKind), [&onEvent, &cancel](const protocol::StoreLiveEvent& event) {
    if (cancel.isCancelled()) return;
    // The handler runs inside the network's signal: nothing may escape it.
    try {
      onEvent(event);
    } catch (const std::exception& error) {
      qCWarning(lcService) << "store event handler failed:" << error.what();
    }
  });
  std::optional<int> status;
  bool receivedBody = false;
  QByteArray errorText;

  OwnedReply reply(network.get(request));
  auto* rawReply = reply.get();
  // Queued: a handler that cancels runs inside the parser, which must not end
  // (with this coroutine) under its own feet.
  QObject::connect(&cancel, &CancelToken::cancelRequested, rawReply, &QNetworkReply::abort, Qt::QueuedConnection);
  QObject::connect(rawReply, &QNetworkReply::readyRead, rawReply, [&, rawReply] {
    if (!status) status = statusOf(*rawReply);
    if (!status) return;
    if (*status >= 200 && *status <= 299) {
      const QByteArray chunk = rawReply->readAll();
      if (chunk.isEmpty() || cancel.isCancelled()) return;
      if (!receivedBody && onConnected) onConnected();
      receivedBody = true;
      parser.feed(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size())));
    } else if (errorText.size() < MAX_ERROR_TEXT) {
      errorText += rawReply->read(MAX_ERROR_TEXT - errorText.size());
    } else {
      QMetaObject::invokeMethod(rawReply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
  });
  if (!rawReply->isFinished()) co_await rawReply;
  if (cancel.isCancelled()) co_return;

  if (!status) status = statusOf(*reply);
  if (!status) {
    throw protocol::ApiError(protocol::networkFailureMessage(networkFailureOf(reply->error())), 0);
  }
  if (*status < 200 || *status > 299) {
    if (errorText.size() < MAX_ERROR_TEXT) errorText += reply->read(MAX_ERROR_TEXT - errorText.size());
    const auto text = QString::fromUtf8(errorText).trimmed();
    throw protocol::ApiError(text.isEmpty() ? "SSE " + std::to_string(*status) : text.toStdString(), *status);
  }
  const QByteArray rest = reply->readAll();
  if (!rest.isEmpty()) {
    receivedBody = true;
    parser.feed(std::string_view(rest.constData(), static_cast<std::size_t>(rest.size())));
  }
  if (!receivedBody) throw protocol::ApiError("SSE senza body", 502);
  // A connection lost while reading is a failure (the caller waits before it
  // opens again), not the service's orderly end; a half-read event is dropped.
  // Qt 6.4 reports only some lost connections: a cut body whose last bytes
  // arrive with the close still finishes without an error.
  if (reply->error() != QNetworkReply::NoError) {
    throw protocol::ApiError(protocol::networkFailureMessage(networkFailureOf(reply->error())), 0);
  }
  parser.finish();
}

}  // namespace lumaro::app::service
