// Integration tokens encrypted at rest (XSalsa20-Poly1305 with a subkey of
// the service's secret key), so that a copy of the database alone does not
// give the tokens away while the owner can still see the token again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumaro::server {

class TokenCipher {
 public:
  explicit TokenCipher(const std::string& secretKey);
  // Hex of a random nonce followed by the ciphertext.
  std::string seal(std::string_view token) const;
  // None when the text was not sealed with this key, or was changed.
  std::optional<std::string> open(std::string_view sealed) const;

 private:
  std::string key_;
};

}  // namespace lumaro::server
