/*
 * Turns each account operation into one HTTP call and its JSON answer into typed records. Bodies
 * are built as JSON objects, sent through ApiClient::apiFetch, and the members of the answer are
 * read with bodyMember. Login, registration and password change also pass the answer through
 * storeAnsweredToken before they finish, so a caller that resumes normally can make its next
 * request with the new token. Failures leave as exceptions for the caller to handle.
 */
#include "app/service/account_api.h"

#include "app/service/api_json.h"
#include "core/protocol/account_rules.h"
#include "core/protocol/api_error.h"
#include "core/protocol/api_messages.h"

namespace lumaro::app::service {
namespace {

using detail::bodyMember;
using app::toStdString;

// A sign-in that answers no token would look successful and then fail on
// every request; it is refused here instead.
QCoro::Task<void> storeAnsweredToken(ApiClient& api, const std::optional<boost::json::value>& body,
                                     const QString& path) {
  const auto token = protocol::stringMember(body ? &*body : nullptr, "token");
  // A missing token and an empty one are refused alike. The error carries status 200 because the
  // server did answer; only the content was unusable.
  if (!token || token->empty()) {
    throw protocol::ApiError(protocol::statusPathMessage(200, toStdString(path)), 200);
  }
  const std::optional<QString> stored = QString::fromStdString(*token);
  auto call = api.tokens().setApiToken(stored);
  co_await std::move(call);
}

QCoro::Task<protocol::UserProfile> signInCall(ApiClient& api, QString path, boost::json::object body) {
  const auto request = detail::jsonRequest("POST", body);
  auto call = api.apiFetch(path, request);
  const auto answer = co_await std::move(call);
  // storeAnsweredToken takes the answer and path by reference and is awaited in a later statement,
  // so both have to be named locals that outlive it; a temporary would be gone by then.
  auto storing = storeAnsweredToken(api, answer, path);
  co_await std::move(storing);
  co_return protocol::userProfileFromJson(bodyMember(answer, "user"));
}

}  // namespace

QCoro::Task<protocol::UserProfile> apiLogin(ApiClient& api, QString username, QString password) {
  boost::json::object body{{"username", toStdString(username)}, {"password", toStdString(password)}};
  const QString path = "/auth/login";
  auto call = signInCall(api, path, std::move(body));
  co_return co_await std::move(call);
}

QCoro::Task<protocol::UserProfile> apiRegister(ApiClient& api, QString password, QString name, QString phone,
                                               QString storeName) {
  boost::json::object body{
      {"password", toStdString(password)}, {"name", toStdString(name)}, {"phone", toStdString(phone)}, {"storeName", toStdString(storeName)}};
  const QString path = "/auth/register";
  auto call = signInCall(api, path, std::move(body));
  co_return co_await std::move(call);
}

QCoro::Task<MeAnswer> apiGetMe(ApiClient& api) {
  const QString path = "/me";
  auto call = api.apiFetch(path);
  const auto answer = co_await std::move(call);
  // storesPresent tells a missing list from an empty one: "stores": [] gives true with no stores,
  // while an answer without that member gives false. AccountState::exitStore relies on it to keep
  // its current list.
  MeAnswer me{protocol::userProfileFromJson(bodyMember(answer, "user")),
              protocol::storeSummariesFromJson(bodyMember(answer, "stores")),
              bodyMember(answer, "stores") != nullptr && bodyMember(answer, "stores")->is_array(),
              protocol::normalizeHubStats(bodyMember(answer, "hubStats")),
              std::nullopt};
  // The header is set only for a JSON object; a name or plan missing inside it becomes empty text.
  if (const auto* store = bodyMember(answer, "store"); store && store->is_object()) {
    me.store = StoreHeader{QString::fromStdString(protocol::stringMember(store, "storeName").value_or("")),
                           QString::fromStdString(protocol::stringMember(store, "storePlan").value_or(""))};
  }
  co_return me;
}

QCoro::Task<protocol::UserProfile> apiUpdateMe(ApiClient& api, ProfilePatch patch) {
  boost::json::object body{{"name", toStdString(patch.name)}};
  // Left out entirely when no new picture was uploaded, so the request does not mention the
  // picture.
  if (patch.avatarUrl) body["avatarUrl"] = toStdString(*patch.avatarUrl);
  const auto request = detail::jsonRequest("PATCH", body);
  const QString path = "/me";
  auto call = api.apiFetch(path, request);
  const auto answer = co_await std::move(call);
  co_return protocol::userProfileFromJson(bodyMember(answer, "user"));
}

QCoro::Task<void> apiDeleteMe(ApiClient& api, QByteArray body) {
  ApiRequest request;
  request.method = "DELETE";
  // The caller's text is sent unchanged, unlike the other calls, which build their own object.
  request.body = std::move(body);
  const QString path = "/me";
  auto call = api.apiFetch(path, request);
  // The answer is not read. The stored token is not touched here; AccountState::deleteAccount
  // removes it by signing out afterwards.
  co_await std::move(call);
}

QCoro::Task<void> apiChangePassword(ApiClient& api, QString currentPassword, QString newPassword) {
  const boost::json::object body{{"currentPassword", toStdString(currentPassword)}, {"newPassword", toStdString(newPassword)}};
  const auto request = detail::jsonRequest("PATCH", body);
  const QString path = "/me/password";
  auto call = api.apiFetch(path, request);
  const auto answer = co_await std::move(call);
  // An exception from the request leaves before this point, so the old token then stays stored.
  auto storing = storeAnsweredToken(api, answer, path);
  co_await std::move(storing);
}

}  // namespace lumaro::app::service
