// The account's calls: sign-in, registration, the signed-in user with their
// stores, profile, deletion and password change. Calls that answer a token
// store it at once.
#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "app/service/api_client.h"
#include "core/protocol/wire_records.h"

namespace lumaro::app::service {

struct StoreHeader {
  QString storeName;
  QString storePlan;
};

struct MeAnswer {
  protocol::UserProfile user;
  std::vector<protocol::StoreSummary> stores;  // empty when the answer had none
  bool storesPresent = false;
  protocol::HubStats hubStats;
  std::optional<StoreHeader> store;
};

struct ProfilePatch {
  QString name;
  std::optional<QString> avatarUrl;  // only when a new picture was uploaded
};

QCoro::Task<protocol::UserProfile> apiLogin(ApiClient& api, QString username, QString password);
QCoro::Task<protocol::UserProfile> apiRegister(ApiClient& api, QString password, QString name, QString phone,
                                               QString storeName);
QCoro::Task<MeAnswer> apiGetMe(ApiClient& api);
QCoro::Task<protocol::UserProfile> apiUpdateMe(ApiClient& api, ProfilePatch patch);
// `body` is a JSON object text chosen by the caller.
QCoro::Task<void> apiDeleteMe(ApiClient& api, QByteArray body);
QCoro::Task<void> apiChangePassword(ApiClient& api, QString currentPassword, QString newPassword);

}  // namespace lumaro::app::service
