// Account rules that need no network: Hub statistics, the address paths of
// the window, which stores a user may open, and the generated avatars.
#pragma once

#include <boost/json/fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/wire_records.h"

namespace lumaro::protocol {

// Missing → syncCount 0 and startedAt null; syncCount is the value as a
// number (a numeric text counts), 0 when not a number, never below 0.
HubStats normalizeHubStats(const boost::json::value* value);

// 36 characters of hexadecimal digits and hyphens, any letter case.
bool isStoreIdText(std::string_view id);
// The store id named by an address path "/store/<id>"; none for any other path.
std::optional<std::string> storeIdFromPath(std::string_view path);
// "/store/<id>" with a store open, else "/hub".
std::string pathForStore(const std::optional<std::string>& storeId);

inline constexpr char LOGIN_PATH[] = "/login";
inline constexpr char HUB_PATH[] = "/hub";

// The stores a user may open: those active or owned; when there are none,
// the user's `storeIds`.
std::vector<std::string> allowedStoreIds(const UserProfile& user, const std::vector<StoreSummary>& stores);

// The store named by the address path when it is allowed, else none.
std::optional<std::string> resolveInitialSession(std::string_view path, const std::vector<std::string>& allowedIds);

// Whether the service refused the stored token (401 or 403). Only then does
// a failed session restore forget it: no answer or a server error says
// nothing about the token, and the restore is offered again.
bool refusesStoredToken(int status);

// The user's picture: `avatarUrl` trimmed when not blank, else the avatar
// generated from the id, else the username, else "guest".
std::string resolveUserAvatar(const UserProfile& user);
// An SVG picture drawn from a seed, as a data URL; the same seed always gives
// the same text.
std::string generateAbstractAvatar(std::string_view seed);

// Trimmed, or none when blank.
std::optional<std::string> trimmedOrNone(const std::optional<std::string>& text);

}  // namespace lumaro::protocol
