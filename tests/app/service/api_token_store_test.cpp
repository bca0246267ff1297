/*
 * Checks how ApiTokenStore keeps the session token in a secret store, and what it does when that
 * store refuses reads or writes. The fixture's helpers run its coroutines to their end, while the
 * tests change the fake store directly between calls and collect the notices shown to the user.
 */
#include "app/service/api_token_store.h"

#include "support/await_task.h"
#include <gtest/gtest.h>

#include "fake_secret_store.h"

namespace lumaro::app::service {
namespace {

class ApiTokenStoreTest : public ::testing::Test {
 protected:
  testing::FakeSecretStore secrets;
  QStringList notices;
  // The callback writes to notices, which must therefore be declared first.
  ApiTokenStore tokens{secrets, [this](const QString& text) { notices.append(text); }};

  std::optional<QString> token() { return testing::awaitTask(tokens.getApiToken()); }
  void set(std::optional<QString> value) { testing::awaitTask(tokens.setApiToken(std::move(value))); }
};

TEST_F(ApiTokenStoreTest, StoresUnderTheTokenKeyAndRemovesOnEmpty) {
  set("abc");
  EXPECT_EQ(secrets.secrets.value(TOKEN_KEY), "abc");
  EXPECT_EQ(token(), "abc");

  set(QString());
  EXPECT_FALSE(secrets.secrets.contains(TOKEN_KEY));
  EXPECT_EQ(token(), std::nullopt);

  set("def");
  set(std::nullopt);
  EXPECT_EQ(token(), std::nullopt);
  EXPECT_TRUE(notices.isEmpty());
}

TEST_F(ApiTokenStoreTest, ReadsAfreshAtEveryCall) {
  set("first");
  // Changes the store behind the token store's back; a cached "first" would show up here.
  secrets.secrets.insert(TOKEN_KEY, "replaced");
  EXPECT_EQ(token(), "replaced");
}

TEST_F(ApiTokenStoreTest, AnUnreadableStoreCountsAsNoToken) {
  set("abc");
  secrets.readable = false;
  EXPECT_EQ(token(), std::nullopt);
}

TEST_F(ApiTokenStoreTest, AnUnwritableStoreKeepsTheSessionForThisRunAndSaysSoOnce) {
  secrets.writable = false;
  set("abc");
  EXPECT_EQ(token(), "abc");
  set("def");  // a password change in the same run
  EXPECT_EQ(token(), "def");
  // Two refused writes, one notice.
  ASSERT_EQ(notices.size(), 1);
  EXPECT_EQ(notices.first(), SESSION_NOT_REMEMBERED);

  set(std::nullopt);  // sign-out forgets the in-memory token too
  EXPECT_EQ(token(), std::nullopt);
}

TEST_F(ApiTokenStoreTest, AStoreThatRecoversTakesOverFromMemory) {
  secrets.writable = false;
  set("abc");
  secrets.writable = true;
  set("def");
  // Only a read that goes to the store again can find "ghi"; "abc" or "def" would come from
  // memory.
  secrets.secrets.insert(TOKEN_KEY, "ghi");
  EXPECT_EQ(token(), "ghi");
}

}  // namespace
}  // namespace lumaro::app::service
