/*
 * Loads or creates the service's key and derives further keys from it, using libsodium.
 * loadSecretKey reads hex from the setting or the key file, and toHex and fromHex are the two
 * directions of that text form. Failures to obtain a key throw, so the caller does not go on with
 * a short or partial one.
 */
#include "server/secret_key.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace lumaro::server {

std::string toHex(std::string_view bytes) {
  // One byte more than the digits, for the terminating zero sodium_bin2hex writes; it is dropped
  // again below.
  std::string hex(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  hex.pop_back();
  return hex;
}

std::optional<std::string> fromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes(hex.size() / 2, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // No characters are ignored, so a blank or separator stops the parse early. The check of length
  // and end then rejects the text, where the call alone could accept its valid beginning.
  if (sodium_hex2bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), hex.data(), hex.size(), nullptr,
                     &length, &end) != 0 ||
      length != bytes.size() || end != hex.data() + hex.size()) {
    return std::nullopt;
  }
  return bytes;
}

std::string randomSecretKey() {
  std::string key(SECRET_KEY_BYTES, '\0');
  randombytes_buf(key.data(), key.size());
  return key;
}

std::string loadSecretKey(const std::optional<std::string>& hex, const std::filesystem::path& keyFile) {
  // A given setting decides alone: a malformed one throws and does not fall back to the key file,
  // which is not touched.
  if (hex) {
    auto key = fromHex(*hex);
    if (!key || key->size() != SECRET_KEY_BYTES) throw std::runtime_error("the secret key is not 64 hex digits");
    return *key;
  }
  if (!std::filesystem::exists(keyFile)) {
    // Owner-only from the start, and never over a file that appeared meanwhile.
    const int fd = ::open(keyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) throw std::runtime_error("cannot create the key file " + keyFile.string());
    const auto text = toHex(randomSecretKey()) + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written) throw std::runtime_error("cannot write the key file " + keyFile.string());
  }
  // A file just created is read back by the same path as an old one, so it passes the same check.
  // getline drops the newline written after the digits.
  std::ifstream in(keyFile);
  std::string text;
  std::getline(in, text);
  auto key = fromHex(text);
  if (!key || key->size() != SECRET_KEY_BYTES) {
    throw std::runtime_error("the key file " + keyFile.string() + " does not hold 64 hex digits");
  }
  return *key;
}

std::string deriveSubkey(const std::string& key, std::string_view purpose, std::uint64_t id) {
  static_assert(SECRET_KEY_BYTES == crypto_kdf_KEYBYTES);
  // libsodium takes both as bare pointers and reads a fixed number of bytes, so the lengths must
  // be checked here.
  if (key.size() != SECRET_KEY_BYTES || purpose.size() != crypto_kdf_CONTEXTBYTES) {
    throw std::invalid_argument("deriveSubkey: bad key or purpose");
  }
  std::string subkey(crypto_kdf_KEYBYTES, '\0');
  // The result depends only on key, purpose and id: the same three give the same subkey after a
  // restart, and a different purpose or id gives an unrelated one.
  crypto_kdf_derive_from_key(reinterpret_cast<unsigned char*>(subkey.data()), subkey.size(), id, purpose.data(),
                             reinterpret_cast<const unsigned char*>(key.data()));
  return subkey;
}

}  // namespace lumaro::server
