// The service's secret key: it encrypts the integration tokens at rest and
// signs upload URLs, each through its own derived subkey. It comes from a
// setting, or from a key file in the data directory created once with
// owner-only permissions. It is never logged.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro::server {

inline constexpr std::size_t SECRET_KEY_BYTES = 32;

// The key as raw bytes: from `hex` (64 hex digits) when given, else from
// `keyFile`, which is created with a random key when missing. Throws when the
// setting or the file does not hold a key.
std::string loadSecretKey(const std::optional<std::string>& hex, const std::filesystem::path& keyFile);

// A random key, for a service that keeps nothing between runs (tests).
std::string randomSecretKey();

// A subkey for one purpose; `purpose` is exactly 8 characters.
std::string deriveSubkey(const std::string& key, std::string_view purpose, std::uint64_t id);

std::string toHex(std::string_view bytes);
std::optional<std::string> fromHex(std::string_view hex);

}  // namespace lumaro::server
