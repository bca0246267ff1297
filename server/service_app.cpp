/*
 * Answers the service's HTTP API. A request's header first goes through admit, which sets the body
 * limit and can refuse before the body is read; the whole request then goes through handle, which
 * routes it by its path segments to a handler here or to the media, document, station or
 * integration parts. These parts share one database and one event hub through the context. Writes
 * to a store's snapshot compare the expected revision where the client sends one, write and commit
 * in one transaction, and publish the change afterwards. Exceptions from either entry point are
 * logged and answered as an internal error.
 */
#include "server/service_app.h"

#include <boost/beast/http/field.hpp>
#include <boost/json/value.hpp>
#include <charconv>
#include <chrono>
#include <cmath>
#include <vector>

#include <lumaro/build_config.h>

#include "core/hub/store_kinds.h"
#include "core/protocol/iso8601.h"
#include "core/store/case_fold.h"
#include "core/store/default_snapshot.h"
#include "core/store/json_text_writer.h"
#include "core/store/migrate_snapshot.h"
#include "core/store/snapshot_json.h"
#include "core/store/snapshot_reader.h"
#include "core/store/snapshot_shape.h"
#include "server/credentials.h"
#include "server/demo_seed.h"
#include "server/design_preview.h"
#include "server/event_hub.h"
#include "server/http_json.h"
#include "server/integration_api.h"
#include "server/integration_data.h"
#include "server/integration_inbound.h"
#include "server/media_storage.h"
#include "server/place_search.h"
#include "server/secret_key.h"
#include "server/store_documents.h"
#include "server/token_cipher.h"
#include "server/service_data.h"
#include "server/service_texts.h"
#include "server/store_commit.h"
#include "server/store_ops_batch.h"
#include "server/store_writes.h"

namespace lumaro::server {
namespace http = boost::beast::http;
namespace json = boost::json;

namespace {

// Compared with size(), so it counts bytes and not characters: "perché12" has 8 characters but 9
// bytes in UTF-8.
constexpr std::size_t MIN_PASSWORD_LENGTH = 8;

// The largest body each kind of request may send: a sign-in is a few bytes,
// a whole store may be large, files come as Base64 inside JSON.
constexpr std::size_t KIB = 1024;
constexpr std::size_t SIGN_IN_BODY = 16 * KIB;
constexpr std::size_t SMALL_BODY = 1024 * KIB;
constexpr std::size_t STORE_BODY = std::size_t{256} << 20;
constexpr std::size_t INBOUND_BODY = std::size_t{32} << 20;
// Base64 writes 4 characters for each started group of 3 bytes, and 64 KiB are added for the JSON
// around them: 10 bytes give 16 characters, so a limit of 65552.
constexpr std::size_t base64Body(std::size_t bytes) { return (bytes + 2) / 3 * 4 + 64 * KIB; }

// Absent: keep; null: remove; a string: set (blank removes too).
enum class Change { keep, remove, set };
// Writes to target only for set and remove. A value of another type, such as a number, counts as
// keep, so it neither fails the request nor erases what is stored. Text is stored trimmed.
Change optionalTextChange(const json::object& object, std::string_view key, std::optional<std::string>& target) {
  const auto* value = object.if_contains(key);
  if (!value) return Change::keep;
  if (value->is_string() && !trimmed(value->get_string()).empty()) {
    target = trimmed(value->get_string());
    return Change::set;
  }
  if (value->is_string() || value->is_null()) {
    target.reset();
    return Change::remove;
  }
  return Change::keep;
}

// Everything but owner reads as member, so StoreAccess::none has to be ruled out before the call.
const char* accessRoleText(StoreAccess access) { return access == StoreAccess::owner ? "owner" : "member"; }

// Used both for the store list of /me and for the answer to a profile change, so a field added
// here appears in both.
json::object storeProfileJson(const StoreRecord& store) {
  return {{"id", store.id},
          {"name", store.name},
          {"storePlan", store.storePlan},
          {"storeAvatarUrl", optionalJson(store.storeAvatarUrl)},
          {"storeKind", optionalJson(store.storeKind)},
          {"address", optionalJson(store.address)},
          {"city", optionalJson(store.city)},
          {"lat", optionalJson(store.lat)},
          {"lng", optionalJson(store.lng)},
          {"isActive", store.isActive}};
}

// Adds what depends on the signed-in user (the role) and the counts, which the profile answer
// leaves out.
json::object storeSummaryJson(const StoreRecord& store) {
  auto summary = storeProfileJson(store);
  summary["accessRole"] = accessRoleText(store.access);
  summary["tagCount"] = store.tagCount;
  summary["productCount"] = store.productCount;
  return summary;
}

}  // namespace

// The state and handlers of the whole service. Members are built in the order they are declared
// and destroyed in reverse, and the later ones are given the earlier ones: config comes first,
// then data and hub, then the context made from them, then the parts that work through the
// context. Moving a declaration up can hand a part something not yet built.
struct ServiceApp::Impl {
  // The parameter shares its name with the member and has been moved from by the time data is
  // built, so the path must be read through this->config.
  Impl(ServiceConfig config, std::ostream& log) : config(std::move(config)), log(log), data(this->config.databasePath) {
    // The default clock is filled in after the members exist. Without a configured clock, a
    // member's constructor must therefore not ask for the time.
    if (!this->config.nowMs) {
      this->config.nowMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
      };
    }
  }

  ServiceConfig config;
  std::ostream& log;
  ServiceData data;
  EventHub hub;
  // The clock lambda captures this, so the object has to stay at its address; ServiceApp keeps it
  // on the heap for that.
  ServiceContext context{data, hub, [this] { return now(); }, log, config.schedule};
  StationJobs stationJobs{context, config.stationStepMs};
  IntegrationData integration{data.db()};
  // Without a configured key each run draws a new one, and what was encrypted or signed under the
  // previous key can no longer be opened or verified. It stands before the cipher and the media
  // storage because both are built from it.
  std::string secretKey = config.secretKey.empty() ? randomSecretKey() : config.secretKey;
  TokenCipher tokenCipher{secretKey};
  IntegrationApi integrationApi{context, integration, tokenCipher};
  InboundIntegration inbound{context, integration};
  StoreDocuments documents{context};
  MediaStorage media{context, secretKey, config.objectStorage};

  std::int64_t now() const { return config.nowMs(); }

  // Tracks failed sign-ins by account and address together; login asks it before checking a
  // password and reports the result back.
  SignInGuard signInGuard{config.signIn};
  std::optional<std::string> dummyHash;

  // The hash of a random token, so no password anyone would type matches it. It is made at the
  // first need and kept, because hashing a password is slow on purpose and a second hash for each
  // unknown name would make that answer take longer.
  const std::string& unknownUserHash() {
    if (!dummyHash) dummyHash = hashPassword(newToken());
    return *dummyHash;
  }

  // ---- request plumbing ----

  protocol::JsonLimits jsonLimits() const { return requestJsonLimits(); }

  // Needs the header alone, so both admit and withUser can call it. A missing token, an unknown
  // one and one whose user is gone all give the same empty result. It asks the database on each
  // call, so a token revoked between header and body is refused by the routing.
  std::optional<UserRecord> authenticate(const HttpRequest& request) {
    const auto token = bearerToken(request);
    if (token.empty()) return std::nullopt;
    const auto userId = data.userIdForToken(token);
    if (!userId) return std::nullopt;
    return data.userById(*userId);
  }

  json::object userJson(const UserRecord& user) {
    json::array storeIds;
    for (const auto& store : data.storesOf(user.id)) {
      // Follows the rule of withStore: an owner still reaches a store that is switched off, a
      // member does not, so the id is left out for the member.
      if (store.access == StoreAccess::owner || store.isActive) storeIds.emplace_back(store.id);
    }
    json::object profile{{"id", user.id}, {"username", user.username}, {"name", user.name}};
    // An unset avatar or company is left out of the object and not sent as null.
    if (user.avatarUrl) profile["avatarUrl"] = *user.avatarUrl;
    if (user.companyName) profile["companyName"] = *user.companyName;
    profile["accountRole"] = user.accountRole;
    profile["storeIds"] = std::move(storeIds);
    return profile;
  }

  // ---- admission, on the header alone ----

  struct BodyRule {
    // In bytes. It also goes out with an accepted admission, because a chunked body has no
    // declared length to compare here.
    std::size_t limit;
    std::string_view tooLarge;
  };

  // The segment at `i`, empty past the end.
  static std::string_view segmentAt(const std::vector<std::string>& segments, std::size_t i) {
    return i < segments.size() ? std::string_view(segments[i]) : std::string_view();
  }

  // Picks the body limit from method and path; the first match wins. PUT /api/stores/42 may carry
  // 256 MiB and so may /api/stores/42/ops, while /api/stores/42/profile falls through to the 1 MiB
  // at the end.
  static BodyRule bodyRule(http::verb method, const std::vector<std::string>& segments) {
    const auto at = [&](std::size_t i) { return segmentAt(segments, i); };
    if (at(0) == "objects") return {MAX_IMAGE_BYTES, texts::IMAGE_TOO_LARGE};
    // Comes before the other /api rules because the inbound API answers with and without that
    // prefix and has one limit for both.
    if (at(0) == "v1" || (at(0) == "api" && at(1) == "v1")) return {INBOUND_BODY, texts::REQUEST_TOO_LARGE};
    if (at(0) != "api") return {SMALL_BODY, texts::REQUEST_TOO_LARGE};
    if (at(1) == "auth") return {SIGN_IN_BODY, texts::REQUEST_TOO_LARGE};
    if (at(1) == "media") return {base64Body(MAX_IMAGE_BYTES), texts::IMAGE_TOO_LARGE};
    if (at(1) == "stores" && at(3) == "documents") return {base64Body(MAX_DOCUMENT_BYTES), texts::DOCUMENT_TOO_LARGE};
    const bool wholeStore = segments.size() == 3 && method == http::verb::put;
    if (at(1) == "stores" && (wholeStore || (segments.size() == 4 && at(3) == "ops"))) {
      return {STORE_BODY, texts::REQUEST_TOO_LARGE};
    }
    return {SMALL_BODY, texts::REQUEST_TOO_LARGE};
  }

  // Refuses from the header what would be refused anyway, so a large body is not read for a caller
  // without credentials. It does not replace the checks of the routing, which run again on the
  // whole request, and a request without a body passes straight on to them.
  HttpAdmission admit(const HttpRequest& header) {
    // A path with a broken encoding is refused by the routing; here it only gets the smallest limit.
    const auto segments = pathSegments(targetPath(header)).value_or(std::vector<std::string>{});
    const auto rule = bodyRule(header.method(), segments);
    const auto field = header[http::field::content_length];
    std::optional<std::uint64_t> length;
    // An absent Content-Length leaves length empty, which is different from a declared 0 only
    // until hasBody, where both mean there is no body.
    if (std::uint64_t value = 0;
        std::from_chars(field.data(), field.data() + field.size(), value).ec == std::errc{} && !field.empty()) {
      length = value;  // the parser has already refused a malformed one
    }
    const bool hasBody = header.chunked() || (length && *length > 0);
    if (!hasBody) return {std::nullopt, rule.limit};
    // A refusal carries a ready response and a limit of 0, so no body is admitted with it.
    const auto refuse = [](HttpReply reply) { return HttpAdmission{std::move(reply.response), 0}; };

    const auto at = [&](std::size_t i) { return segmentAt(segments, i); };
    const std::size_t inboundAt = at(0) == "api" ? 1 : 0;
    if (at(inboundAt) == "v1" && at(inboundAt + 1) == "integration") {
      // Inbound calls are checked against the token of the store named in the path, not against a
      // user's session, so they must not reach the session check below.
      if (at(inboundAt + 2) == "stores" && !inbound.tokenMatches(header, std::string(at(inboundAt + 3)))) {
        return refuse(InboundIntegration::unauthorized());
      }
    } else if (at(0) == "api" && at(1) != "health" && at(1) != "auth" && !authenticate(header)) {
      // Health and auth are exempt because they work without a session. Paths under /objects match
      // neither branch, so here they meet only the size limit.
      return refuse(errorReply(http::status::unauthorized, texts::NOT_AUTHENTICATED));
    }
    // Comes after the credentials, so a caller who is not signed in gets 401 whatever the size
    // declared.
    if (length && *length > rule.limit) return refuse(errorReply(http::status::payload_too_large, rule.tooLarge));
    return {std::nullopt, rule.limit};
  }

  // ---- routing ----

  HttpReply route(const HttpRequest& request, const boost::asio::ip::address& peer) {
    const auto target = request.target();
    // Without a question mark find gives npos, and the minimum then takes the whole target. The
    // query is cut off before decoding, so an encoded question mark stays part of its segment.
    const std::string_view path(target.data(), std::min(target.size(), target.find('?')));
    const auto decoded = pathSegments(path);
    if (!decoded) return errorReply(http::status::bad_request, texts::BAD_PATH);
    const auto& segments = *decoded;
    // The program's endpoint card joins its API base (which may end in /api)
    // and "/v1/integration/…": the inbound API answers under both.
    const std::size_t inboundAt = !segments.empty() && segments[0] == "api" ? 1 : 0;
    // Tested before the session routes, since the integration authenticates in its own way. The
    // segments passed on start after "integration": both /v1/integration/stores/7 and
    // /api/v1/integration/stores/7 arrive as stores, 7.
    if (segments.size() >= inboundAt + 2 && segments[inboundAt] == "v1" && segments[inboundAt + 1] == "integration") {
      return inbound.route(request, {segments.begin() + static_cast<std::ptrdiff_t>(inboundAt) + 2, segments.end()});
    }
    if (!segments.empty() && segments[0] == "objects") {
      return media.routeObjects(request, {segments.begin() + 1, segments.end()});
    }
    if (segments.empty() || segments[0] != "api") return errorReply(http::status::not_found, texts::NOT_FOUND);
    // From here on paths are matched without the leading "api", so parts[0] is the resource and,
    // for stores, parts[1] the store's id.
    const std::vector<std::string> parts(segments.begin() + 1, segments.end());
    const auto method = request.method();
    const auto allow = [&](std::initializer_list<http::verb> verbs) {
      for (auto verb : verbs) {
        if (verb == method) return true;
      }
      return false;
    };
    const auto notAllowed = [](std::string_view allowed) { return methodNotAllowed(allowed); };

    if (parts.size() == 1 && parts[0] == "health") {
      // In this function the method is checked before the session, here and in the routes below
      // that list their methods, so a wrong method gets 405 even from a caller who is not signed
      // in.
      if (!allow({http::verb::get})) return notAllowed("GET");
      return jsonReply(http::status::ok, {{"ok", true}, {"version", std::string(build::APP_VERSION)}});
    }
    if (parts.size() == 2 && parts[0] == "auth" && (parts[1] == "login" || parts[1] == "register")) {
      if (!allow({http::verb::post})) return notAllowed("POST");
      return parts[1] == "login" ? login(request, peer.to_string()) : registerAccount(request);
    }
    if (parts.size() == 1 && parts[0] == "me") {
      if (!allow({http::verb::get, http::verb::patch, http::verb::delete_})) return notAllowed("GET, PATCH, DELETE");
      // The handlers capture by reference, which holds because withUser calls them before it
      // returns.
      return withUser(request, [&](const UserRecord& user) {
        if (method == http::verb::get) return getMe(user);
        if (method == http::verb::patch) return patchMe(request, user);
        return deleteMe(user);
      });
    }
    if (parts.size() == 2 && parts[0] == "me" && parts[1] == "password") {
      if (!allow({http::verb::patch})) return notAllowed("PATCH");
      return withUser(request, [&](const UserRecord& user) { return changePassword(request, user); });
    }
    if (parts.size() == 2 && parts[0] == "places" && (parts[1] == "autocomplete" || parts[1] == "details")) {
      if (!allow({http::verb::get})) return notAllowed("GET");
      return withUser(request, [&](const UserRecord&) { return places(request, parts[1] == "autocomplete"); });
    }
    if (!parts.empty() && parts[0] == "media") {
      return withUser(request, [&](const UserRecord& user) {
        return media.routeApi(request, user.id, {parts.begin() + 1, parts.end()});
      });
    }
    if (parts.size() >= 3 && parts[0] == "stores" && parts[2] == "publish-station") {
      return routeStation(request, parts);
    }
    if (parts.size() == 5 && parts[0] == "stores" && parts[2] == "design-templates" && parts[4] == "preview") {
      if (!allow({http::verb::get})) return notAllowed("GET");
      return withStore(request, parts[1], [&](const UserRecord&, StoreAccess) { return designPreview(parts[1], parts[3]); });
    }
    if (parts.size() >= 3 && parts[0] == "stores" && parts[2] == "documents") {
      return withStore(request, parts[1], [&](const UserRecord&, StoreAccess) {
        return documents.route(request, parts[1], {parts.begin() + 3, parts.end()});
      });
    }
    if (parts.size() >= 3 && parts[0] == "stores" && parts[2] == "integration") {
      return withStore(request, parts[1], [&](const UserRecord& user, StoreAccess) {
        return integrationApi.route(request, user.id, parts[1], {parts.begin() + 3, parts.end()});
      });
    }
    // Only the store itself and its one-word subresources are handled here. An unknown one matches
    // none of the cases and falls through to the 404 at the end.
    if (parts.size() >= 2 && parts.size() <= 3 && parts[0] == "stores") {
      const auto& storeId = parts[1];
      const std::string sub = parts.size() == 3 ? parts[2] : "";
      if (sub.empty()) {
        if (!allow({http::verb::get, http::verb::put})) return notAllowed("GET, PUT");
        return withStore(request, storeId, [&](const UserRecord& user, StoreAccess) {
          return method == http::verb::get ? getStore(storeId) : putStore(request, user, storeId);
        });
      }
      if (sub == "ops") {
        // With the feature off the answer is the same as for a path that does not exist, and it
        // comes before the checks of method and session.
        if (!config.opsEnabled) return errorReply(http::status::not_found, texts::NOT_FOUND);
        if (!allow({http::verb::post})) return notAllowed("POST");
        return withStore(request, storeId,
                         [&](const UserRecord& user, StoreAccess) { return postOps(request, user, storeId); });
      }
      if (sub == "profile") {
        if (!allow({http::verb::patch})) return notAllowed("PATCH");
        return withStore(request, storeId, [&](const UserRecord& user, StoreAccess access) {
          return patchProfile(request, user, access, storeId);
        });
      }
      if (sub == "events") {
        if (!allow({http::verb::get})) return notAllowed("GET");
        return withStore(request, storeId, [&](const UserRecord& user, StoreAccess) {
          // The stream is registered with the token's hash and not the token, which is enough to
          // find out later whether that session still exists.
          return openEvents(storeId, {user.id, tokenHash(bearerToken(request))});
        });
      }
    }
    return errorReply(http::status::not_found, texts::NOT_FOUND);
  }

  // Renders from the stored snapshot at each request, so there is no preview to update when a
  // design changes. A missing store and a missing design give 404 with different texts.
  HttpReply designPreview(const std::string& storeId, const std::string& designId) {
    const auto stored = data.snapshot(storeId);
    if (!stored) return errorReply(http::status::not_found, texts::STORE_NOT_FOUND);
    const auto spec = previewSpec(readStoredSnapshot(storeId, *stored, now()), designId);
    if (!spec) return errorReply(http::status::not_found, texts::DESIGN_NOT_FOUND);
    // 11 is how Beast writes HTTP/1.1.
    HttpReply reply{HttpResponse{http::status::ok, 11}, {}};
    reply.response.set(http::field::content_type, "image/png");
    // Private keeps the picture out of shared caches, as it belongs to one store. The browser may
    // reuse it for 300 seconds, so an edited design can show its old preview for up to five
    // minutes.
    reply.response.set(http::field::cache_control, "private, max-age=300");
    reply.response.body() = renderDesignPreview(*spec);
    return reply;
  }

  // The session token is the client's business: the built-in gazetteer bills nobody.
  HttpReply places(const HttpRequest& request, bool autocomplete) {
    if (!config.places) return errorReply(http::status::service_unavailable, texts::PLACES_OFF);
    if (autocomplete) {
      json::array suggestions;
      // A missing query is searched as empty text, which is shorter than the 3 characters needed
      // and gives an empty list, not an error.
      for (auto& suggestion : placeSuggestions(queryParameter(request, "q").value_or(""))) {
        suggestions.push_back(std::move(suggestion));
      }
      return jsonReply(http::status::ok, {{"suggestions", std::move(suggestions)}});
    }
    auto place = placeDetails(queryParameter(request, "placeId").value_or(""));
    if (!place) return errorReply(http::status::not_found, texts::PLACE_NOT_FOUND);
    return jsonReply(http::status::ok, {{"place", std::move(*place)}});
  }

  // /stores/{id}/publish-station[/{jobId}[/cancel]]
  HttpReply routeStation(const HttpRequest& request, const std::vector<std::string>& parts) {
    const auto& storeId = parts[1];
    const auto method = request.method();
    if (parts.size() == 3) {
      if (method != http::verb::post) return methodNotAllowed("POST");
      return withStore(request, storeId, [&](const UserRecord& user, StoreAccess) {
        // The result is either a refusal, passed on as it is, or the new job's id, with which the
        // client then asks for progress or cancels.
        auto started = stationJobs.start(storeId, user.id, clientId(request));
        if (auto* refusal = std::get_if<Refusal>(&started)) return refusalReply(*refusal);
        return jsonReply(http::status::ok, {{"jobId", std::get<std::string>(started)}});
      });
    }
    // Exists because route passes on at least three parts and the case of exactly three has
    // returned above.
    const auto& jobId = parts[3];
    if (parts.size() == 4) {
      if (method != http::verb::get) return methodNotAllowed("GET");
      return withStore(request, storeId, [&](const UserRecord&, StoreAccess) {
        auto job = stationJobs.job(storeId, jobId);
        if (!job) return errorReply(http::status::not_found, texts::STATION_JOB_NOT_FOUND);
        return jsonReply(http::status::ok, *job);
      });
    }
    if (parts.size() == 5 && parts[4] == "cancel") {
      if (method != http::verb::post) return methodNotAllowed("POST");
      return withStore(request, storeId, [&](const UserRecord&, StoreAccess) {
        if (!stationJobs.cancel(storeId, jobId)) {
          return errorReply(http::status::not_found, texts::STATION_JOB_NOT_FOUND);
        }
        return jsonReply(http::status::ok, {{"ok", true}});
      });
    }
    return errorReply(http::status::not_found, texts::NOT_FOUND);
  }

  // Runs the handler only for a valid session. The user is a copy living in this call, so a
  // handler that keeps something for later has to copy it, as openEvents does with its reader.
  template <typename Handler>
  HttpReply withUser(const HttpRequest& request, Handler&& handler) {
    const auto user = authenticate(request);
    if (!user) return errorReply(http::status::unauthorized, texts::NOT_AUTHENTICATED);
    return handler(*user);
  }

  // Another account's store, a store that does not exist and an inactive
  // store of which the user is only a member all look the same: not found.
  template <typename Handler>
  HttpReply withStore(const HttpRequest& request, const std::string& storeId, Handler&& handler) {
    // Access is looked up at each request, so a store switched off or a membership removed takes
    // effect at the next call without a new sign-in.
    return withUser(request, [&](const UserRecord& user) {
      const auto access = data.access(user.id, storeId);
      if (access == StoreAccess::none) return errorReply(http::status::not_found, texts::STORE_NOT_FOUND);
      return handler(user, access);
    });
  }

  // ---- accounts ----

  HttpReply login(const HttpRequest& request, const std::string& address) {
    auto body = bodyObject(request);
    if (auto* refusal = std::get_if<Refusal>(&body)) return errorReply(refusal->status, refusal->message);
    const auto& object = std::get<json::object>(body);
    // The name is trimmed, the password is not: blanks at its ends are part of it.
    const auto username = trimmed(stringMember(object, "username").value_or(""));
    const auto password = stringMember(object, "password").value_or("");
    // The guard counts under the folded name, so "Mario" and "MARIO" share one count and changing
    // the case gains no further attempts.
    const auto account = store::foldCase(username);
    if (const auto waitMs = signInGuard.waitMs(account, address, now()); waitMs > 0) {
      // Rounded up to whole seconds, so a client that waits as told does not come back early: 1000
      // ms give 1, 1001 ms give 2. The text and the Retry-After header use the same number.
      const auto seconds = std::to_string((waitMs + 999) / 1000);
      auto reply = errorReply(http::status::too_many_requests, std::string(texts::TOO_MANY_SIGN_INS) + seconds +
                                                                   (seconds == "1" ? " secondo." : " secondi."));
      reply.response.set(http::field::retry_after, seconds);
      return reply;
    }
    const auto user = username.empty() ? std::nullopt : data.userByUsername(username);
    const auto hash = user ? data.passwordHash(user->id) : std::nullopt;
    // A name nobody has is checked against a hash all the same, so the
    // answer's timing does not tell which names exist.
    const bool matches = verifyPassword(password, hash ? *hash : unknownUserHash());
    if (!hash || !matches) {
      signInGuard.failed(account, address, now());
      return errorReply(http::status::unauthorized, texts::BAD_CREDENTIALS);
    }
    signInGuard.succeeded(account, address);
    const auto token = data.issueToken(user->id);
    return jsonReply(http::status::ok, {{"token", token}, {"user", userJson(*user)}});
  }

  // Creates the account, its first store and a session together. The phone number becomes the
  // username, and a missing store name falls back to the default one.
  HttpReply registerAccount(const HttpRequest& request) {
    auto body = bodyObject(request);
    if (auto* refusal = std::get_if<Refusal>(&body)) return errorReply(refusal->status, refusal->message);
    const auto& object = std::get<json::object>(body);
    const auto name = trimmed(stringMember(object, "name").value_or(""));
    const auto phone = trimmed(stringMember(object, "phone").value_or(""));
    const auto password = stringMember(object, "password").value_or("");
    auto storeName = trimmed(stringMember(object, "storeName").value_or(""));
    if (name.empty() || phone.empty() || password.empty()) {
      return errorReply(http::status::bad_request, texts::MISSING_FIELDS);
    }
    if (password.size() < MIN_PASSWORD_LENGTH) {
      return errorReply(http::status::bad_request, texts::PASSWORD_TOO_SHORT);
    }
    if (storeName.empty()) storeName = std::string(store::DEFAULT_STORE_NAME);
    // An early answer for the common case, before the slow hashing; the check that decides is the
    // one inside the transaction.
    if (data.userByUsername(phone)) return errorReply(http::status::conflict, texts::USERNAME_TAKEN);

    // Computed before the transaction opens, so the database is not held while the password is
    // hashed.
    const auto hash = hashPassword(password);
    UserRecord user{newUuid(), phone, name, std::nullopt, std::nullopt, "owner",
                    protocol::formatIso8601(now())};
    StoreRecord record;
    record.id = newUuid();
    record.ownerId = user.id;
    record.name = storeName;
    record.storePlan = std::string(store::DEFAULT_STORE_PLAN_NAME);
    record.storeKind = std::string(hub::DEFAULT_STORE_KIND);
    record.metaJson = R"({"hasBaseStation":false,"stationRadio":"never"})";
    // Id, name and plan come from the record, so the snapshot and the store's row agree from the
    // start.
    const auto snapshot = store::createDefaultSnapshot(record.id, record.name, record.storePlan, {}, now());
    Database::Transaction transaction(data.db());
    // Another request may have taken the number since the first check, while this one was hashing.
    // Nothing has been inserted at this point.
    if (data.userByUsername(phone)) return errorReply(http::status::conflict, texts::USERNAME_TAKEN);
    data.insertUser(user, hash);
    data.insertStore(record, store::writeSnapshotText(snapshot));
    const auto token = data.issueToken(user.id);
    // User, store and token become visible together: a failure before this line does not reach the
    // commit, so no account is confirmed without its store.
    transaction.commit();
    return jsonReply(http::status::created, {{"token", token}, {"user", userJson(user)}});
  }

  HttpReply getMe(const UserRecord& user) {
    json::array stores;
    // Lists what storesOf returns, including switched-off stores that userJson leaves out of
    // storeIds for a member; isActive tells them apart.
    for (const auto& store : data.storesOf(user.id)) stores.push_back(storeSummaryJson(store));
    json::object hubStats{{"syncCount", data.syncCount(user.id)}, {"startedAt", user.createdAt}};
    return jsonReply(http::status::ok,
                     {{"user", userJson(user)}, {"stores", std::move(stores)}, {"hubStats", std::move(hubStats)}});
  }

  // Takes the user by value as a working copy: the changes go into it, and the same copy is saved
  // and sent back.
  HttpReply patchMe(const HttpRequest& request, UserRecord user) {
    auto body = bodyObject(request);
    if (auto* refusal = std::get_if<Refusal>(&body)) return errorReply(refusal->status, refusal->message);
    const auto& object = std::get<json::object>(body);
    const auto name = trimmed(stringMember(object, "name").value_or(""));
    // A blank or missing name keeps the old one, as an account cannot be left without a name; the
    // two fields below can be removed.
    if (!name.empty()) user.name = name;
    optionalTextChange(object, "avatarUrl", user.avatarUrl);
    optionalTextChange(object, "companyName", user.companyName);
    data.updateUser(user);
    return jsonReply(http::status::ok, {{"user", userJson(user)}});
  }

  HttpReply deleteMe(const UserRecord& user) {
    Database::Transaction transaction(data.db());
    data.deleteUser(user.id);
    transaction.commit();
    // Must follow the commit: the streams are checked against the database, which has to show the
    // account as gone.
    closeStreamsThatLostAccess();
    return jsonReply(http::status::ok, {{"ok", true}});
  }

  HttpReply changePassword(const HttpRequest& request, const UserRecord& user) {
    auto body = bodyObject(request);
    if (auto* refusal = std::get_if<Refusal>(&body)) return errorReply(refusal->status, refusal->message);
    const auto& object = std::get<json::object>(body);
    const auto current = stringMember(object, "currentPassword").value_or("");
    const auto next = stringMember(object, "newPassword").value_or("");
    // The cheap check comes first, so a new password that is too short costs no hash verification.
    if (next.size() < MIN_PASSWORD_LENGTH) return errorReply(http::status::bad_request, texts::PASSWORD_TOO_SHORT);
    const auto hash = data.passwordHash(user.id);
    // A valid session is not enough to change the password; the current one must be given too.
    if (!hash || !verifyPassword(current, *hash)) {
      return errorReply(http::status::forbidden, texts::WRONG_CURRENT_PASSWORD);
    }
    const auto nextHash = hashPassword(next);
    Database::Transaction transaction(data.db());
    data.setPasswordHash(user.id, nextHash);
    // The order matters: issued before this call, the new token would be revoked with the others.
    // Every other session of the user ends, and the caller goes on with the token in the answer.
    data.revokeTokens(user.id);
    const auto token = data.issueToken(user.id);
    transaction.commit();
    // This also ends the caller's own streams, which were opened with the old token; they have to
    // be opened again with the new one.
    closeStreamsThatLostAccess();
    return jsonReply(http::status::ok, {{"token", token}});
  }

  // ---- stores ----

  HttpReply getStore(const std::string& storeId) {
    const auto stored = data.snapshot(storeId);
    if (!stored) return errorReply(http::status::not_found, texts::STORE_NOT_FOUND);
    // The stored text is already canonical JSON: splice it in instead of parsing it.
    std::string body;
    // The fixed pieces take 48 characters, which leaves 16 for the digits of the revision; a
    // longer number merely makes the string grow.
    body.reserve(stored->text.size() + stored->metaJson.size() + 64);
    body += R"({"snapshot":)";
    body += stored->text;
    body += R"(,"storeMeta":)";
    // Spliced in unparsed like the snapshot, so whatever writes metaJson must store valid JSON, or
    // the whole answer becomes unreadable.
    body += stored->metaJson;
    body += R"(,"snapshotRevision":")";
    // Revisions are 64-bit and go out as strings in the replies here, so a client that reads
    // numbers as doubles does not lose digits above 2^53.
    body += std::to_string(stored->revision);
    body += "\"}";
    return rawJson(http::status::ok, std::move(body));
  }

  // Includes the current revision, so the client knows what it has to catch up with before trying
  // again.
  HttpReply conflictReply(std::int64_t currentRevision) {
    return jsonReply(http::status::conflict,
                     {{"error", texts::REVISION_CONFLICT}, {"currentRevision", std::to_string(currentRevision)}});
  }

  // Replaces the whole snapshot. Reading, migrating and serialising happen before the transaction,
  // which then holds only the comparison and the write.
  HttpReply putStore(const HttpRequest& request, const UserRecord& user, const std::string& storeId) {
    auto body = bodyObject(request);
    if (auto* refusal = std::get_if<Refusal>(&body)) return errorReply(refusal->status, refusal->message);
    const auto& object = std::get<json::object>(body);
    const auto* sent = object.if_contains("snapshot");
    auto snapshot = sent ? store::migrateSnapshot(*sent, now()) : std::nullopt;
    if (!snapshot) return errorReply(http::status::bad_request, store::INVALID_SNAPSHOT_MESSAGE);
    // A member of the wrong kind would be read as missing and replaced by its
    // default: an empty catalogue, no labels, a store named "Negozio".
    if (auto wrong = store::checkSnapshotShape(sent->get_object())) {
      return errorReply(http::status::unprocessable_entity, "snapshot." + wrong->path + ": " + wrong->what);
    }
    // A store's snapshot always names that store, whatever the client sent.
    snapshot->storeId = storeId;
    const auto expected = readExpectedRevision(object);
    const auto text = store::writeSnapshotText(*snapshot);

    Database::Transaction transaction(data.db());
    const auto stored = data.snapshot(storeId);
    if (!stored) return errorReply(http::status::not_found, texts::STORE_NOT_FOUND);
    // Compared inside the transaction with the revision just read, so no other write can slip in
    // between this check and the write below and be overwritten unnoticed.
    if (!revisionMatches(expected, stored->revision)) return conflictReply(stored->revision);
    const auto revision = data.writeSnapshot(storeId, text, snapshotFacts(*snapshot));
    transaction.commit();

    // Published after the commit, so a listener that reacts by loading the store finds this
    // revision. The client's id goes along with the event.
    hub.publish({storeId, revision, user.id, {}, {"put"}, clientId(request)});
    std::string answer;
    answer.reserve(text.size() + 64);
    answer += R"({"snapshot":)";
    // The text as stored and not as sent: migration and the forced store id may have changed it,
    // and the client should go on from this version.
    answer += text;
    answer += R"(,"snapshotRevision":")";
    answer += std::to_string(revision);
    answer += "\"}";
    return rawJson(http::status::ok, std::move(answer));
  }

  HttpReply postOps(const HttpRequest& request, const UserRecord& user, const std::string& storeId);

  // Changes the profile fields named in the body and leaves the others alone. The refusals come
  // before the transaction, so a rejected request writes nothing, not even its valid fields.
  HttpReply patchProfile(const HttpRequest& request, const UserRecord& user, StoreAccess access,
                         const std::string& storeId) {
    auto body = bodyObject(request);
    if (auto* refusal = std::get_if<Refusal>(&body)) return errorReply(refusal->status, refusal->message);
    const auto& object = std::get<json::object>(body);
    auto record = data.store(storeId);
    if (!record) return errorReply(http::status::not_found, texts::STORE_NOT_FOUND);
    // Kept for comparison after the write: it decides whether the snapshot needs updating and
    // whether streams may have to end.
    const auto before = *record;
    // Absent keeps the kind; anything but one of the directory's kinds is refused.
    if (const auto* kind = object.if_contains("storeKind")) {
      // Null is refused here as well, although the other optional texts accept it as a request to
      // remove the value.
      if (!kind->is_string() || !hub::isStoreKind(kind->get_string())) {
        return errorReply(http::status::unprocessable_entity, texts::UNKNOWN_STORE_KIND);
      }
    }

    if (const auto* active = object.if_contains("isActive"); active && active->is_bool()) {
      // Only a real change is reserved to the owner. A member who sends back the whole profile
      // with isActive unchanged is not refused.
      if (access != StoreAccess::owner && active->get_bool() != record->isActive) {
        return errorReply(http::status::forbidden, texts::OWNER_ONLY);
      }
      record->isActive = active->get_bool();
    }
    const auto name = trimmed(stringMember(object, "name").value_or(""));
    if (!name.empty()) record->name = name;
    optionalTextChange(object, "address", record->address);
    optionalTextChange(object, "city", record->city);
    optionalTextChange(object, "storeKind", record->storeKind);
    optionalTextChange(object, "storeAvatarUrl", record->storeAvatarUrl);
    // For each coordinate null removes it and a number sets it; anything else is ignored and keeps
    // the old value. The two are independent, so a request can change one alone.
    for (auto [key, target] : {std::pair{"lat", &record->lat}, std::pair{"lng", &record->lng}}) {
      if (const auto* value = object.if_contains(key)) {
        if (value->is_null()) target->reset();
        else if (auto number = numberOf(*value)) *target = *number;
      }
    }

    Database::Transaction transaction(data.db());
    data.updateStoreProfile(*record);
    std::optional<std::int64_t> revision;
    // The name and logo live in the snapshot too; keep the two in step.
    if (record->name != before.name || record->storeAvatarUrl != before.storeAvatarUrl) {
      // Read inside the transaction, so the text written back rests on the latest snapshot and
      // does not undo a change made meanwhile.
      const auto stored = data.snapshot(storeId);
      auto snapshot = stored ? store::readSnapshotText(stored->text, now(), jsonLimits()) : std::nullopt;
      // When the snapshot is missing or cannot be read, the profile is saved all the same;
      // revision then stays empty and no event goes out.
      if (snapshot) {
        snapshot->storeName = record->name;
        snapshot->storeAvatarUrl = record->storeAvatarUrl;
        revision = data.writeSnapshot(storeId, store::writeSnapshotText(*snapshot), snapshotFacts(*snapshot));
      }
    }
    transaction.commit();
    // Switching a store off shuts out its members, so their streams are checked; other changes do
    // not affect access and skip that work.
    if (record->isActive != before.isActive) closeStreamsThatLostAccess();
    if (revision) hub.publish({storeId, *revision, user.id, {}, {"updateStoreInfo"}, clientId(request)});
    // The plan is read again after the commit; if the store has vanished meanwhile, the record's
    // own value stands.
    record->storePlan = data.store(storeId).value_or(*record).storePlan;
    return jsonReply(http::status::ok, {{"store", storeProfileJson(*record)}});
  }

  HttpReply openEvents(const std::string& storeId, StreamReader reader) {
    // The limit is per user and not per store, so streams open on other stores count too.
    if (hub.openStreamsOf(reader.userId) >= config.maxStreamsPerUser) {
      return errorReply(http::status::too_many_requests, texts::TOO_MANY_STREAMS);
    }
    HttpReply reply{HttpResponse{http::status::ok, 11}, {}};
    reply.response.set(http::field::content_type, "text/event-stream; charset=utf-8");
    reply.response.set(http::field::cache_control, "no-store");
    // Runs after this function has returned, once there is a connection to write to, so the store
    // id and the reader are captured by value.
    reply.openStream = [this, storeId, reader = std::move(reader)](std::shared_ptr<StreamSink> sink) {
      // A line that starts with a colon is a comment in an event stream, which clients skip. Sent
      // before subscribing, it comes ahead of the first event.
      sink->send(": connected\n\n");
      hub.subscribe(storeId, reader, std::move(sink));
    };
    return reply;
  }

  // After a change that may end someone's access (a password change revokes
  // tokens, a deleted account takes its tokens and stores along, a store
  // switched off shuts out its members): streams read with a token that is
  // gone, or of a store their reader may no longer open, end now.
  void closeStreamsThatLostAccess() {
    hub.closeUnless([this](const std::string& storeId, const StreamReader& reader) {
      // The condition for keeping a stream: its token still belongs to the same user and that user
      // can still open the store. A revoked token gives no user, which compares unequal, so the
      // stream ends.
      return data.userIdForTokenHash(reader.tokenHash) == reader.userId &&
             data.access(reader.userId, storeId) != StoreAccess::none;
    });
  }
};

// Applies a batch of operations to a store as one step with one new revision. The batch is parsed
// before the transaction opens.
HttpReply ServiceApp::Impl::postOps(const HttpRequest& request, const UserRecord& user, const std::string& storeId) {
  auto body = bodyObject(request);
  if (auto* refusal = std::get_if<Refusal>(&body)) return errorReply(refusal->status, refusal->message);
  const auto& object = std::get<json::object>(body);
  auto batch = readOpsBatch(object.if_contains("ops"));
  // One bad operation refuses the whole batch, so a client never has to work out which part of it
  // was applied.
  if (batch.errorCount > 0) {
    return jsonReply(http::status::unprocessable_entity, {{"error", texts::OPS_REJECTED},
                                                          {"errors", std::move(batch.errors)},
                                                          {"errorCount", batch.errorCount}});
  }
  const auto expected = readExpectedRevision(object);

  Database::Transaction transaction(data.db());
  const auto stored = data.snapshot(storeId);
  if (!stored) return errorReply(http::status::not_found, texts::STORE_NOT_FOUND);
  if (!revisionMatches(expected, stored->revision)) return conflictReply(stored->revision);
  // An empty batch still has its expected revision checked, but it writes nothing: the revision
  // stays the same and no event is published.
  if (batch.ops.empty()) {
    return jsonReply(http::status::ok, {{"revision", std::to_string(stored->revision)}, {"applied", json::array{}}});
  }
  auto commit = writeStoreOps(data, storeId, *stored, batch.ops, now());
  transaction.commit();

  // The list and the revision are taken out first, because commit is moved into the event two
  // lines below.
  auto applied = std::move(commit.outcome.applied);
  const auto revision = commit.revision;
  hub.publish(commitEvent(storeId, user.id, clientId(request), std::move(commit)));
  return jsonReply(http::status::ok, {{"revision", std::to_string(revision)}, {"applied", std::move(applied)}});
}

ServiceApp::ServiceApp(ServiceConfig config, std::ostream& log) : impl_(std::make_unique<Impl>(std::move(config), log)) {}

// Defined here and not in the class because destroying Impl needs its full definition, which
// exists only in this file.
ServiceApp::~ServiceApp() = default;

// The boundary for exceptions: the details go to the log, while the client gets a general text and
// status 500.
HttpReply ServiceApp::handle(const HttpRequest& request, const boost::asio::ip::address& peer) {
  try {
    return impl_->route(request, peer);
  } catch (const std::exception& error) {
    impl_->log << "internal error: " << error.what() << '\n';
    return errorReply(http::status::internal_server_error, texts::INTERNAL_ERROR);
  }
}

bool ServiceApp::seedDemo(std::string_view password, std::int64_t nowMs) {
  // False means nothing was seeded, and then no tokens are issued either.
  if (!seedDemoData(impl_->data, password, nowMs)) return false;
  // Used below without a test, because seeding has just succeeded and this is its owner's
  // username.
  const auto owner = impl_->data.userByUsername(std::string(DEMO_OWNER_USERNAME));
  for (const auto& store : impl_->data.storesOf(owner->id)) {
    // A search in the raw text, so it depends on the exact spelling without a blank after the
    // colon. Stores whose station is not online get no integration token.
    if (store.metaJson.find(R"("stationRadio":"online")") == std::string::npos) continue;
    Database::Transaction transaction(impl_->data.db());
    impl_->integrationApi.issueToken(store.id, std::nullopt);
    transaction.commit();
  }
  return true;
}

// Guards admit as handle guards the routing. On an exception the request is refused with status
// 500 and a limit of 0, so its body is not admitted unchecked.
HttpAdmission ServiceApp::admit(const HttpRequest& header) {
  try {
    return impl_->admit(header);
  } catch (const std::exception& error) {
    impl_->log << "internal error: " << error.what() << '\n';
    return {errorReply(http::status::internal_server_error, texts::INTERNAL_ERROR).response, 0};
  }
}

void ServiceApp::setPublicUrl(std::string url) { impl_->media.setPublicUrl(std::move(url)); }

// Like events below, gives out the live object and not a copy: changes made through it act on the
// running service, and the reference ends with the app.
ServiceData& ServiceApp::data() { return impl_->data; }
EventHub& ServiceApp::events() { return impl_->hub; }

}  // namespace lumaro::server
