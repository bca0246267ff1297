/*
 * Takes in JPEG images, keeps them as blobs in the service's database and serves them to anyone
 * who has their URL. An image arrives in one of two ways: presign() signs an upload URL that put()
 * later verifies, or uploadLocal() takes the bytes straight from a JSON body. Both end in store()
 * under an id the service made up, and the image is read back by get(). presign() and put() share
 * no stored state: the query string carries the terms and the signature vouches for them, so both
 * must build the signed message alike.
 */
#include "server/media_storage.h"

#include <sodium.h>

#include <boost/beast/http/field.hpp>
#include <charconv>

#include "core/protocol/iso8601.h"
#include "server/base64.h"
#include "server/credentials.h"
#include "server/http_json.h"
#include "server/jpeg_header.h"
#include "server/secret_key.h"
#include "server/service_data.h"
#include "server/service_texts.h"

namespace lumaro::server {
namespace http = boost::beast::http;
namespace json = boost::json;

namespace {

constexpr std::string_view SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS media_objects (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  created_at TEXT NOT NULL,
  bytes BLOB NOT NULL
);
)sql";

// Its header read through, not only its first bytes: anything else served
// as image/jpeg from this origin would be a file of the uploader's choosing.
bool isJpeg(std::string_view bytes) { return readJpegHeader(bytes).has_value(); }

// Accepts the text only if all of it is a number: "12a", an empty text and a value beyond 64 bits
// give none. A minus sign is accepted, so callers must not take the result for positive.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// What both uploads check first: the kind, the store it belongs to, the type.
std::optional<Refusal> checkImageRequest(ServiceData& data, const std::string& userId, const json::object& body) {
  const auto kind = stringMember(body, "kind").value_or("");
  if (kind != "product" && kind != "store_avatar" && kind != "user_avatar") {
    return Refusal{http::status::bad_request, std::string(texts::BAD_IMAGE_KIND)};
  }
  if (kind != "user_avatar") {
    const auto storeId = stringMember(body, "storeId");
    // A missing store id, an unknown store and one the user has no access to get the same 404, so
    // the answer does not tell them apart.
    if (!storeId || data.access(userId, *storeId) == StoreAccess::none) {
      return Refusal{http::status::not_found, std::string(texts::STORE_NOT_FOUND)};
    }
  }
  // An absent contentType compares unequal as well and is refused.
  if (stringMember(body, "contentType") != "image/jpeg") {
    return Refusal{http::status::unsupported_media_type, std::string(texts::ONLY_JPEG)};
  }
  return std::nullopt;
}

}  // namespace

// The signing key is derived from the service's secret. With another secret, context or number,
// upload URLs already handed out stop verifying, while stored images stay readable because get()
// checks no signature.
MediaStorage::MediaStorage(ServiceContext& context, const std::string& secretKey, bool objectStorage)
    : context_(context), signingKey_(deriveSubkey(secretKey, "lmkmedia", 1)), objectStorage_(objectStorage) {
  context_.data.db().exec(SCHEMA);
}

HttpReply MediaStorage::routeApi(const HttpRequest& request, const std::string& userId,
                                 const std::vector<std::string>& rest) {
  if (rest.size() != 1 || (rest[0] != "presign" && rest[0] != "local")) {
    return errorReply(http::status::not_found, texts::NOT_FOUND);
  }
  if (request.method() != http::verb::post) return methodNotAllowed("POST");
  return rest[0] == "presign" ? presign(request, userId) : uploadLocal(request, userId);
}

// No user is passed in: a PUT is authorized by its signature alone, and a GET is open.
HttpReply MediaStorage::routeObjects(const HttpRequest& request, const std::vector<std::string>& rest) {
  if (rest.size() != 1) return errorReply(http::status::not_found, texts::NOT_FOUND);
  if (request.method() == http::verb::put) return put(request, rest[0]);
  if (request.method() == http::verb::get) return get(rest[0]);
  return methodNotAllowed("GET, PUT");
}

std::string MediaStorage::signature(const std::string& objectId, std::int64_t length, std::int64_t expires) const {
  // The line breaks keep the fields apart. Without them, length 1 with expiry 23 and length 12
  // with expiry 3 would sign the same text.
  const auto message = "PUT\n" + objectId + "\n" + std::to_string(length) + "\n" + std::to_string(expires);
  std::string mac(crypto_auth_hmacsha256_BYTES, '\0');
  // Reads crypto_auth_hmacsha256_KEYBYTES (32) bytes from signingKey_ whatever its size, so the
  // derived key must not be shorter.
  crypto_auth_hmacsha256(reinterpret_cast<unsigned char*>(mac.data()),
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         reinterpret_cast<const unsigned char*>(signingKey_.data()));
  return toHex(mac);
}

// publicUrl_ is empty until setPublicUrl() is called; before that the result would be a bare path.
std::string MediaStorage::objectUrl(const std::string& objectId) const { return publicUrl_ + "/objects/" + objectId; }

// An id that is already present keeps its first bytes. A signed URL used twice therefore cannot
// replace the image, which the immutable caching in get() relies on.
void MediaStorage::store(const std::string& objectId, const std::string& userId, std::string_view bytes) {
  auto insert = context_.data.db().prepare(
      "INSERT OR IGNORE INTO media_objects (id, user_id, created_at, bytes) VALUES (?1, ?2, ?3, ?4)");
  insert.bind(1, objectId).bind(2, userId).bind(3, protocol::formatIso8601(context_.nowMs())).bindBlob(4, bytes);
  insert.run();
}

HttpReply MediaStorage::presign(const HttpRequest& request, const std::string& userId) {
  if (!objectStorage_) return errorReply(http::status::service_unavailable, texts::OBJECT_STORAGE_OFF);
  auto body = bodyObject(request);
  if (auto* refusal = std::get_if<Refusal>(&body)) return refusalReply(*refusal);
  const auto& object = std::get<json::object>(body);
  if (auto refusal = checkImageRequest(context_.data, userId, object)) return refusalReply(*refusal);
  const auto* length = object.if_contains("contentLength");
  // The length must be a JSON integer from 1 to 409,600. A missing, fractional or zero length gets
  // the same 413 as one that is too large.
  if (!length || !length->is_int64() || length->get_int64() <= 0 ||
      length->get_int64() > static_cast<std::int64_t>(MAX_IMAGE_BYTES)) {
    return errorReply(http::status::payload_too_large, texts::IMAGE_TOO_LARGE);
  }
  const auto objectId = newUuid() + ".jpg";
  // The lifetime is 900,000 ms, added to the service's own clock, which put() also reads.
  const auto expires = context_.nowMs() + UPLOAD_URL_LIFETIME_MS;
  const auto bytes = length->get_int64();
  // The signature binds the uploader too, so the object records who sent it.
  const auto uploadUrl = objectUrl(objectId) + "?length=" + std::to_string(bytes) + "&expires=" +
                         std::to_string(expires) + "&user=" + userId + "&signature=" +
                         signature(objectId + "\n" + userId, bytes, expires);
  return jsonReply(http::status::ok, {{"uploadUrl", uploadUrl}, {"publicUrl", objectUrl(objectId)}});
}

HttpReply MediaStorage::uploadLocal(const HttpRequest& request, const std::string& userId) {
  auto body = bodyObject(request);
  if (auto* refusal = std::get_if<Refusal>(&body)) return refusalReply(*refusal);
  const auto& object = std::get<json::object>(body);
  if (auto refusal = checkImageRequest(context_.data, userId, object)) return refusalReply(*refusal);
  const auto encoded = stringMember(object, "dataBase64").value_or("");
  // Estimated from the text length, so an oversized upload is refused before it is decoded. The
  // bound may run slightly over the real size, hence the slack of 3; the exact test follows the
  // decoding.
  if (base64DecodedBound(encoded.size()) > MAX_IMAGE_BYTES + 3) {
    return errorReply(http::status::payload_too_large, texts::IMAGE_TOO_LARGE);
  }
  const auto bytes = decodeBase64(encoded);
  if (!bytes || bytes->empty()) return errorReply(http::status::bad_request, texts::IMAGE_NOT_BASE64);
  if (bytes->size() > MAX_IMAGE_BYTES) return errorReply(http::status::payload_too_large, texts::IMAGE_TOO_LARGE);
  if (!isJpeg(*bytes)) return errorReply(http::status::unsupported_media_type, texts::ONLY_JPEG);
  const auto objectId = newUuid() + ".jpg";
  store(objectId, userId, *bytes);
  return jsonReply(http::status::ok, {{"publicUrl", objectUrl(objectId)}});
}

HttpReply MediaStorage::put(const HttpRequest& request, const std::string& objectId) {
  const auto length = wholeNumber(queryParameter(request, "length").value_or(""));
  const auto expires = wholeNumber(queryParameter(request, "expires").value_or(""));
  const auto userId = queryParameter(request, "user").value_or("");
  const auto given = fromHex(queryParameter(request, "signature").value_or(""));
  // A URL still works in the very millisecond it expires. Missing or malformed numbers are refused
  // here, before they are dereferenced.
  if (!length || !expires || !given || *expires < context_.nowMs()) {
    return errorReply(http::status::forbidden, texts::UPLOAD_URL_INVALID);
  }
  // Recomputed from the query's own values, so a changed length, expiry or user yields a different
  // signature. The id and user are joined exactly as in presign().
  const auto expected = fromHex(signature(objectId + "\n" + userId, *length, *expires));
  // Sizes first, since sodium_memcmp reads the same number of bytes from both; a signature cut
  // short fails here.
  if (given->size() != expected->size() || sodium_memcmp(given->data(), expected->data(), given->size()) != 0) {
    return errorReply(http::status::forbidden, texts::UPLOAD_URL_INVALID);
  }
  const auto type = request[http::field::content_type];
  // The header must be exactly image/jpeg; one with parameters added is refused.
  if (std::string_view(type.data(), type.size()) != "image/jpeg" || !isJpeg(request.body())) {
    return errorReply(http::status::unsupported_media_type, texts::ONLY_JPEG);
  }
  // The signed length is a ceiling, not an exact size: a URL signed for 1000 bytes takes a body of
  // 900. The cast relies on the signature check above, as presign() signs only positive lengths.
  if (request.body().size() > static_cast<std::size_t>(*length) || request.body().size() > MAX_IMAGE_BYTES) {
    return errorReply(http::status::payload_too_large, texts::IMAGE_TOO_LARGE);
  }
  store(objectId, userId, request.body());
  return jsonReply(http::status::ok, {{"ok", true}});
}

HttpReply MediaStorage::get(const std::string& objectId) {
  auto query = context_.data.db().prepare("SELECT bytes FROM media_objects WHERE id = ?1");
  query.bind(1, objectId);
  if (!query.step()) return errorReply(http::status::not_found, texts::IMAGE_NOT_FOUND);
  HttpReply reply{HttpResponse{http::status::ok, 11}, {}};
  reply.response.set(http::field::content_type, "image/jpeg");
  // Caches may keep the image for a year without asking again, because the bytes under an id do
  // not change.
  reply.response.set(http::field::cache_control, "public, max-age=31536000, immutable");
  reply.response.set("X-Content-Type-Options", "nosniff");
  reply.response.body() = query.blob(0);
  return reply;
}

}  // namespace lumaro::server
