/*
 * Looks up address suggestions and the details of a picked place through the service. Both calls
 * put their arguments in a query string made by query and formEncoded, then read one member of the
 * answer. The caller passes the session token to each call, since none is remembered here.
 */
#include "app/service/places_api.h"

#include <QUuid>

#include "app/service/api_json.h"

namespace lumaro::app::service {
namespace {

// application/x-www-form-urlencoded: space as "+", everything but
// A–Z a–z 0–9 * - . _ percent-encoded.
QString formEncoded(const QString& value) {
  // Spaces are kept at first and turned into "+" afterwards. A real "+" is by then "%2B", so the
  // two cannot mix: "Via Roma 1+a" becomes "Via+Roma+1%2Ba".
  QByteArray encoded = QUrl::toPercentEncoding(value, " *", "~");
  encoded.replace(' ', '+');
  return QString::fromLatin1(encoded);
}

// Only values are encoded; names go in as they are and must need no escaping. The first pair gets
// "?", later ones "&": "?q=Roma&sessionToken=x".
QString query(std::initializer_list<std::pair<const char*, QString>> pairs) {
  QString text;
  for (const auto& [name, value] : pairs) {
    text += (text.isEmpty() ? "?" : "&") + QString::fromLatin1(name) + "=" + formEncoded(value);
  }
  return text;
}

}  // namespace

QString newPlacesSessionToken() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QCoro::Task<std::vector<protocol::PlaceSuggestion>> apiPlacesAutocomplete(ApiClient& api, QString text,
                                                                          QString sessionToken) {
  const QString path = "/places/autocomplete" + query({{"q", text}, {"sessionToken", sessionToken}});
  const ApiRequest request;
  auto call = api.apiFetch(path, request);
  const auto answer = co_await std::move(call);
  co_return protocol::placeSuggestionsFromJson(detail::bodyMember(answer, "suggestions"));
}

QCoro::Task<protocol::PlaceDetails> apiPlaceDetails(ApiClient& api, QString placeId, QString sessionToken) {
  const QString path = "/places/details" + query({{"placeId", placeId}, {"sessionToken", sessionToken}});
  const ApiRequest request;
  auto call = api.apiFetch(path, request);
  const auto answer = co_await std::move(call);
  co_return protocol::placeDetailsFromJson(detail::bodyMember(answer, "place"));
}

}  // namespace lumaro::app::service
