/*
 * Checks how the service's secret key is obtained, from a setting or from a file created on first
 * use, and how a token sealed with such a key opens again only unaltered and under the same key.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "server/credentials.h"
#include "server/secret_key.h"
#include "server/token_cipher.h"
#include "service_harness.h"

namespace lumaro::server {
namespace {
using testing::TempDir;

TEST(SecretKey, AKeyFileIsCreatedOnceOwnerOnlyAndReadBack) {
  initCredentials();
  TempDir dir;
  const auto file = dir.path() / "secret.key";
  const auto key = loadSecretKey(std::nullopt, file);
  EXPECT_EQ(key.size(), SECRET_KEY_BYTES);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // A second load must return the stored key, not a new one, or tokens sealed earlier would no
  // longer open.
  EXPECT_EQ(loadSecretKey(std::nullopt, file), key);

  // A key from the setting wins over the file.
  const std::string hex(64, 'b');
  // 64 hex digits are 32 bytes, and toHex must give back the same text.
  EXPECT_EQ(toHex(loadSecretKey(hex, file)), hex);
  EXPECT_THROW(loadSecretKey(std::string("abc"), file), std::runtime_error);
  std::ofstream(dir.path() / "broken.key") << "not a key\n";
  EXPECT_THROW(loadSecretKey(std::nullopt, dir.path() / "broken.key"), std::runtime_error);
}

TEST(TokenCipher, SealsSoThatOnlyTheSameKeyOpens) {
  initCredentials();
  const TokenCipher cipher(randomSecretKey());
  const std::string token = "lmk_0123456789abcdef";
  const auto sealed = cipher.seal(token);
  EXPECT_EQ(sealed.find("0123456789abcdef"), std::string::npos);
  EXPECT_NE(cipher.seal(token), sealed);  // a fresh nonce every time
  EXPECT_EQ(cipher.open(sealed), token);

  auto changed = sealed;
  // Alters one character, whichever it is, so the sealed text surely differs.
  changed.back() = changed.back() == '0' ? '1' : '0';
  EXPECT_FALSE(cipher.open(changed));
  EXPECT_FALSE(cipher.open("zz"));
  EXPECT_FALSE(cipher.open(""));
  EXPECT_FALSE(TokenCipher(randomSecretKey()).open(sealed));
}

}  // namespace
}  // namespace lumaro::server
