/*
 * Turns HTTP requests into checked values and results into JSON replies. Readers of the body
 * return either a value or a Refusal, which refusalReply turns into an answer, while readers of
 * the path, query and headers return an empty result when nothing usable is there. Replies that
 * carry JSON all pass through rawJson, so they share the same headers. The functions keep no state
 * between calls.
 */
#include "server/http_json.h"

#include <boost/beast/http/field.hpp>
#include <algorithm>
#include <cmath>

#include "core/protocol/store_events.h"
#include "core/store/json_text_writer.h"
#include "core/store/snapshot_reader.h"
#include "server/service_texts.h"

namespace lumaro::server {
namespace http = boost::beast::http;
namespace json = boost::json;

namespace {
constexpr std::size_t MAX_JSON_DEPTH = 64;

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Lenient decoding for query text: a '%' without two hex digits after it stays as it is, so "5%"
// remains "5%". In "%2F" the digits give 2 * 16 + 15 = 47, which is '/'.
std::string percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}
// One path segment, percent-decoded once; '+' stays itself (that is a query's
// blank, not a path's). None when a '%' is not followed by two hex digits.
std::optional<std::string> segmentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Refuses where percentDecoded would keep the '%'. The bound is checked first, so the two
    // digits are never read past the end.
    if (i + 2 >= text.size() || hexDigit(text[i + 1]) < 0 || hexDigit(text[i + 2]) < 0) return std::nullopt;
    out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
    i += 2;
  }
  return out;
}
}  // namespace

// The version 11 (HTTP/1.1) is provisional, as the server sets the request's own version before
// sending. It also adds the payload headers then, so the body may still change after this call.
HttpReply rawJson(http::status status, std::string body) {
  HttpReply reply{HttpResponse{status, 11}, {}};
  reply.response.set(http::field::content_type, "application/json; charset=utf-8");
  reply.response.set(http::field::cache_control, "no-store");
  reply.response.body() = std::move(body);
  return reply;
}

HttpReply jsonReply(http::status status, const json::value& body) { return rawJson(status, store::jsonText(body)); }

HttpReply errorReply(http::status status, std::string_view message) {
  return jsonReply(status, {{"error", message}});
}

HttpReply refusalReply(const Refusal& refusal) { return errorReply(refusal.status, refusal.message); }

// The byte limit of 1 GiB is deliberately wide, since the server has already held the body to the
// route's limit while reading it; the depth limit bounds nesting.
protocol::JsonLimits requestJsonLimits() { return {.maxBytes = std::size_t{1} << 30, .maxDepth = MAX_JSON_DEPTH}; }

std::variant<json::value, Refusal> bodyValue(const HttpRequest& request) {
  auto parsed = store::parseJsonExact(request.body(), requestJsonLimits());
  auto* value = std::get_if<json::value>(&parsed);
  if (!value) return Refusal{http::status::bad_request, std::string(texts::BAD_JSON)};
  return std::move(*value);
}

std::variant<json::object, Refusal> bodyObject(const HttpRequest& request) {
  // Must come before bodyValue, which refuses an empty body.
  if (request.body().empty()) return json::object{};
  auto parsed = bodyValue(request);
  if (auto* refusal = std::get_if<Refusal>(&parsed)) return std::move(*refusal);
  auto& value = std::get<json::value>(parsed);
  if (!value.is_object()) return Refusal{http::status::bad_request, std::string(texts::NOT_AN_OBJECT)};
  return std::move(value.get_object());
}

// Text made up only of blanks gives an empty string.
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

std::optional<std::string> stringMember(const json::object& object, std::string_view key) {
  const auto* value = object.if_contains(key);
  if (!value || !value->is_string()) return std::nullopt;
  return std::string(value->get_string());
}

// An infinite or NaN double falls through to none. Integers beyond 2^53 may be rounded by the
// conversion.
std::optional<double> numberOf(const json::value& value) {
  if (value.is_double() && std::isfinite(value.get_double())) return value.get_double();
  if (value.is_int64()) return static_cast<double>(value.get_int64());
  if (value.is_uint64()) return static_cast<double>(value.get_uint64());
  return std::nullopt;
}

// An absent value becomes an explicit null, so the member stays in the answer.
json::value optionalJson(const std::optional<std::string>& text) {
  return text ? json::value(*text) : json::value(nullptr);
}

json::value optionalJson(const std::optional<double>& number) {
  return number ? json::value(*number) : json::value(nullptr);
}

// Empty pieces are skipped, so "/stores//a%2Fb/" gives "stores" and "a/b", and "/" gives an empty
// list. One bad segment rejects the whole path.
std::optional<std::vector<std::string>> pathSegments(std::string_view path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const auto end = slash == std::string_view::npos ? path.size() : slash;
    if (end > start) {
      // Split first, decode after: an encoded '/' stays inside its segment.
      auto segment = segmentDecoded(path.substr(start, end - start));
      if (!segment) return std::nullopt;
      segments.push_back(std::move(*segment));
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return segments;
}

// The view points into the request and must not outlive it. Without a '?' find returns npos, and
// min then picks the full length.
std::string_view targetPath(const HttpRequest& request) {
  const auto target = request.target();
  return {target.data(), std::min(target.size(), target.find('?'))};
}

// Goes through the pairs from the left and returns the first match, so with "a=1&a=2" the name "a"
// gives "1". Names are decoded before the comparison. A name without '=' counts as present with an
// empty value, unlike an absent one.
std::optional<std::string> queryParameter(const HttpRequest& request, std::string_view name) {
  const auto target = request.target();
  const std::string_view whole(target.data(), target.size());
  const auto mark = whole.find('?');
  if (mark == std::string_view::npos) return std::nullopt;
  std::string_view query = whole.substr(mark + 1);
  while (!query.empty()) {
    const auto amp = query.find('&');
    // When there is no further '&', amp is npos and substr takes the rest of the query.
    const auto pair = query.substr(0, amp);
    const auto equals = pair.find('=');
    if (percentDecoded(pair.substr(0, equals)) == name) {
      return equals == std::string_view::npos ? std::string() : percentDecoded(pair.substr(equals + 1));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

std::string bearerToken(const HttpRequest& request) {
  const auto header = request[http::field::authorization];
  constexpr std::string_view scheme = "Bearer ";
  const std::string_view value(header.data(), header.size());
  // The size test comes first, so a header holding just the scheme yields no token.
  if (value.size() <= scheme.size() || value.substr(0, scheme.size()) != scheme) return {};
  return trimmed(value.substr(scheme.size()));
}

// One wrong character or a 65th one discards the whole id instead of shortening it, so two clients
// cannot end up sharing a cut-off id. With an empty result, formatStoreRevisionEvent leaves the
// member out.
std::string clientId(const HttpRequest& request) {
  constexpr std::size_t MAX_CLIENT_ID = 64;
  const auto header = request[protocol::CLIENT_ID_HEADER];
  const std::string_view value(header.data(), header.size());
  const bool wellFormed = !value.empty() && value.size() <= MAX_CLIENT_ID &&
                          std::all_of(value.begin(), value.end(), [](char c) {
                            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
                          });
  return wellFormed ? std::string(value) : std::string();
}

// HTTP requires a 405 answer to name the permitted methods in its Allow header, so the caller
// passes them as that header's text.
HttpReply methodNotAllowed(std::string_view allowed) {
  auto reply = errorReply(http::status::method_not_allowed, texts::METHOD_NOT_ALLOWED);
  reply.response.set(http::field::allow, allowed);
  return reply;
}

}  // namespace lumaro::server
