// Small helpers shared by the protocol calls' sources (not a public header).
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <optional>
#include <string>

#include "app/service/api_client.h"
#include "core/store/json_text_writer.h"
#include "app/service/text_conversion.h"

namespace lumaro::app::service::detail {

// One path segment taken from outside (ids): percent-encoded so that it can
// never reach another endpoint.
inline QString segment(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

inline ApiRequest jsonRequest(QByteArray method, const boost::json::object& body) {
  ApiRequest request;
  request.method = std::move(method);
  request.body = QByteArray::fromStdString(lumaro::store::jsonText(body));
  return request;
}

inline ApiRequest emptyBodyRequest(QByteArray method) { return jsonRequest(std::move(method), {}); }

inline ApiRequest bodilessRequest(QByteArray method) {
  ApiRequest request;
  request.method = std::move(method);
  return request;
}

inline const boost::json::value* bodyMember(const std::optional<boost::json::value>& body, std::string_view key) {
  if (!body || !body->is_object()) return nullptr;
  return body->get_object().if_contains(key);
}

inline boost::json::value optionalText(const std::optional<QString>& text) {
  if (!text) return nullptr;
  return boost::json::string(text->toStdString());
}

}  // namespace lumaro::app::service::detail
