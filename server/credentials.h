// Password hashes (Argon2id) and bearer tokens (random; only their hash is kept).
#pragma once

#include <string>
#include <string_view>

namespace lumaro::server {

// Call once before any other function here.
void initCredentials();

// Argon2id in libsodium's self-describing text form.
std::string hashPassword(std::string_view password);
bool verifyPassword(std::string_view password, const std::string& hash);

// 32 random bytes as 64 lower-case hex digits.
std::string newToken();
// BLAKE2b-256 of the token, hex: what the database keeps.
std::string tokenHash(std::string_view token);

// A random version-4 UUID, lower case.
std::string newUuid();

}  // namespace lumaro::server
