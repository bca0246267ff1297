/*
 * Seals tokens as hex text for storage and opens them again with libsodium's secretbox. Both
 * directions share one subkey derived at construction and one layout: nonce, then authentication
 * tag and ciphertext.
 */
#include "server/token_cipher.h"

#include <sodium.h>

#include "server/secret_key.h"

namespace lumaro::server {

// The label and number take part in the derivation, so changing either would leave tokens already
// sealed unreadable. secretbox reads 32 bytes from key_.
TokenCipher::TokenCipher(const std::string& secretKey) : key_(deriveSubkey(secretKey, "lmktoken", 1)) {}

std::string TokenCipher::seal(std::string_view token) const {
  std::string box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + token.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(box.data());
  // A fresh nonce for each call is essential, since reusing one under the same key breaks the
  // encryption. Sealing the same token twice therefore gives different text.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(token.data()),
                        token.size(), nonce, reinterpret_cast<const unsigned char*>(key_.data()));
  return toHex(box);
}

std::optional<std::string> TokenCipher::open(std::string_view sealed) const {
  const auto box = fromHex(sealed);
  // The nonce takes 24 bytes and the tag 16, so anything under 40 would make the size subtractions
  // below wrap around. Exactly 40 bytes is a sealed empty token.
  if (!box || box->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
  const auto* nonce = reinterpret_cast<const unsigned char*>(box->data());
  const auto cipherSize = box->size() - crypto_secretbox_NONCEBYTES;
  std::string token(cipherSize - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(token.data()), nonce + crypto_secretbox_NONCEBYTES,
                                 cipherSize, nonce, reinterpret_cast<const unsigned char*>(key_.data())) != 0) {
    return std::nullopt;
  }
  return token;
}

}  // namespace lumaro::server
