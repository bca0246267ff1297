// The real credential store: run under tests/support/with-keyring.sh.
#include "app/service/secret_store.h"

#include <QCoreApplication>
#include <QUuid>
#include <gtest/gtest.h>

#include "app/service/api_token_store.h"
#include "support/await_task.h"

namespace lumaro::app::service {
namespace {

using testing::awaitTask;

TEST(KeychainSecretStore, WritesReadsAndRemovesASecret) {
  // The random part gives each run a store name of its own, so the first read finds nothing, and
  // neither a secret left by another run nor one of the real program is touched.
  KeychainSecretStore store("lumaro-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces));
  EXPECT_EQ(awaitTask(store.read(TOKEN_KEY)), std::nullopt);

  // The accented letters check that text beyond ASCII survives the trip to the keychain and back.
  ASSERT_TRUE(awaitTask(store.write(TOKEN_KEY, "tok-ètà-123")));
  EXPECT_EQ(awaitTask(store.read(TOKEN_KEY)), "tok-ètà-123");

  // Writing under a key in use must replace the secret, not fail or add a second one.
  ASSERT_TRUE(awaitTask(store.write(TOKEN_KEY, "replaced")));
  EXPECT_EQ(awaitTask(store.read(TOKEN_KEY)), "replaced");

  EXPECT_TRUE(awaitTask(store.remove(TOKEN_KEY)));
  EXPECT_EQ(awaitTask(store.read(TOKEN_KEY)), std::nullopt);
  EXPECT_TRUE(awaitTask(store.remove(TOKEN_KEY)));  // removing nothing is fine
}

TEST(KeychainSecretStore, TokenStoreKeepsTheTokenInTheRealStore) {
  KeychainSecretStore store("lumaro-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces));
  QStringList notices;
  ApiTokenStore tokens(store, [&](const QString& text) { notices.append(text); });
  awaitTask(tokens.setApiToken("abc"));
  // Read through the store itself: getApiToken alone could not tell a saved token from one held
  // only in memory.
  EXPECT_EQ(awaitTask(store.read(TOKEN_KEY)), "abc");
  EXPECT_EQ(awaitTask(tokens.getApiToken()), "abc");
  awaitTask(tokens.setApiToken(std::nullopt));
  EXPECT_EQ(awaitTask(tokens.getApiToken()), std::nullopt);
  EXPECT_TRUE(notices.isEmpty());
}

}  // namespace
}  // namespace lumaro::app::service

int main(int argc, char** argv) {
  // The awaited tasks need Qt's event loop, so the application object must exist before any test
  // runs and outlive them all.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
