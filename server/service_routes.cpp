/*
 * Answers a GET of the health path with the build version and everything else with a JSON 404,
 * both marked no-store so that caches do not keep them.
 */
#include "server/service_routes.h"

#include <boost/beast/http/field.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <lumaro/build_config.h>

namespace lumaro::server {
namespace http = boost::beast::http;

namespace {

HttpResponse jsonResponse(http::status status, const boost::json::value& body) {
  HttpResponse response{status, 11};
  response.set(http::field::content_type, "application/json; charset=utf-8");
  response.set(http::field::cache_control, "no-store");
  response.body() = boost::json::serialize(body);
  return response;
}

}  // namespace

HttpResponse handleServiceRequest(const HttpRequest& request) {
  const auto target = request.target();
  // Without a '?' find gives npos and substr keeps the whole target, so "/api/health?x=1" and
  // "/api/health" match alike.
  const auto path = target.substr(0, target.find('?'));
  if (path == "/api/health" && request.method() == http::verb::get) {
    return jsonResponse(http::status::ok, {{"ok", true}, {"version", std::string(build::APP_VERSION)}});
  }
  return jsonResponse(http::status::not_found, {{"error", "Risorsa non trovata"}});
}

}  // namespace lumaro::server
