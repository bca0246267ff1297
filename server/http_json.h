// Building JSON answers and reading JSON requests: what every route of the
// service shares.
#pragma once

#include <boost/beast/http/status.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/protocol/json_input.h"
#include "server/http_server.h"

namespace lumaro::server {

// The errors a refused request lists: enough to fix it, never as many as its
// sender can make the service write (the answer also gives their count).
inline constexpr std::size_t MAX_REPORTED_ERRORS = 100;

// A request refused with a status and the user's words.
struct Refusal {
  boost::beast::http::status status;
  std::string message;
};

HttpReply rawJson(boost::beast::http::status status, std::string body);
// Numbers written as the program writes them ("45.4786", not "4.54786E1").
HttpReply jsonReply(boost::beast::http::status status, const boost::json::value& body);
HttpReply errorReply(boost::beast::http::status status, std::string_view message);
HttpReply refusalReply(const Refusal& refusal);

protocol::JsonLimits requestJsonLimits();
// The body as an object; an empty body counts as {}.
std::variant<boost::json::object, Refusal> bodyObject(const HttpRequest& request);
// The body as any JSON value; an empty body is a refusal.
std::variant<boost::json::value, Refusal> bodyValue(const HttpRequest& request);

std::string trimmed(std::string_view text);
std::optional<std::string> stringMember(const boost::json::object& object, std::string_view key);
std::optional<double> numberOf(const boost::json::value& value);
boost::json::value optionalJson(const std::optional<std::string>& text);
boost::json::value optionalJson(const std::optional<double>& number);

// The non-empty segments of a path, each percent-decoded once after the split;
// none when a segment's encoding is invalid.
std::optional<std::vector<std::string>> pathSegments(std::string_view path);
// The target's path, without the query.
std::string_view targetPath(const HttpRequest& request);
// The query parameter's value, percent-decoded ('+' is a blank); none when absent.
std::optional<std::string> queryParameter(const HttpRequest& request, std::string_view name);

// The bearer token of the Authorization header, trimmed; empty when there is none.
std::string bearerToken(const HttpRequest& request);

// The writing program instance named by the client header: up to 64 letters,
// digits and '-'; empty when absent or malformed (it only labels events).
std::string clientId(const HttpRequest& request);

HttpReply methodNotAllowed(std::string_view allowed);

}  // namespace lumaro::server
