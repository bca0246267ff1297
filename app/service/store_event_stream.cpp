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
  bool connected = false;
  QByteArray errorText;
  const auto isSuccess = [](int code) { return code >= 200 && code <= 299; };
  // A successful answer's head means the service has taken this stream on,
  // whether or not it sends anything (keep-alives are optional).
  const auto reportConnected = [&] {
    if (connected || cancel.isCancelled()) return;
    connected = true;
    if (onConnected) onConnected();
  };

  OwnedReply reply(network.get(request));
  auto* rawReply = reply.get();
  // Queued: a handler that cancels runs inside the parser, which must not end
  // (with this coroutine) under its own feet.
  QObject::connect(&cancel, &CancelToken::cancelRequested, rawReply, &QNetworkReply::abort, Qt::QueuedConnection);
  QObject::connect(rawReply, &QNetworkReply::metaDataChanged, rawReply, [&, rawReply] {
    if (!status) status = statusOf(*rawReply);
    if (status && isSuccess(*status)) reportConnected();
  });
  QObject::connect(rawReply, &QNetworkReply::readyRead, rawReply, [&, rawReply] {
    if (!status) status = statusOf(*rawReply);
    if (!status) return;
    if (isSuccess(*status)) {
      reportConnected();
      const QByteArray chunk = rawReply->readAll();
      if (chunk.isEmpty() || cancel.isCancelled()) return;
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
  if (!isSuccess(*status)) {
    if (errorText.size() < MAX_ERROR_TEXT) errorText += reply->read(MAX_ERROR_TEXT - errorText.size());
    const std::string_view text(errorText.constData(), static_cast<std::size_t>(errorText.size()));
    throw protocol::ApiError(protocol::eventStreamErrorMessage(*status, text), *status, protocol::parseResponseBody(text));
  }
  reportConnected();
  const QByteArray rest = reply->readAll();
  if (!rest.isEmpty()) parser.feed(std::string_view(rest.constData(), static_cast<std::size_t>(rest.size())));
  // A connection lost while reading is a failure (the caller waits before it
  // opens again), not the service's orderly end; a half-read event is dropped.
  // Qt 6.4 reports only some lost connections: a cut body whose last bytes
  // arrive with the close still finishes without an error.
  if (reply->error() != QNetworkReply::NoError) {
    throw protocol::ApiError(protocol::networkFailureMessage(networkFailureOf(reply->error())), 0);
  }
  // A stream the service closed, with events or quietly without a byte, is
  // its orderly end: the caller opens it again at once.
  parser.finish();
}

}  // namespace lumaro::app::service
