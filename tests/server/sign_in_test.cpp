// Sign-in cannot be used to guess passwords at speed, nor to tell which
// account names exist.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/json/object.hpp>

#include "service_harness.h"

namespace lumaro::server {
namespace {
using namespace lumaro::server::testing;
namespace json = boost::json;

constexpr std::int64_t START_MS = 1'765'900'000'000;

class SignIn : public ::testing::Test {
 protected:
  TempDir dir;
  std::shared_ptr<std::atomic<std::int64_t>> clock = std::make_shared<std::atomic<std::int64_t>>(START_MS);
  std::unique_ptr<RunningService> service;

  void start(SignInGuardSettings settings = {}) {
    service = std::make_unique<RunningService>(
        dir.path(), ServiceConfig{.databasePath = {}, .nowMs = [clock = clock] { return clock->load(); }, .signIn = settings});
    ASSERT_TRUE(service->app().seedDemo(DEMO_PASSWORD, START_MS));
  }
  Answer login(const char* from, const std::string& username, const std::string& password) {
    Client client(service->port(), from);
    return client.login(username, password);
  }
};

TEST_F(SignIn, FailuresInARowMakeTheAccountAndTheAddressWait) {
  start();
  constexpr const char* HERE = "127.0.0.1";
  constexpr const char* ELSEWHERE = "127.0.0.2";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(login(HERE, "demo", "sbagliata").status, 401) << i;

  struct Case {
    const char* from;
    std::string username;
    std::string password;
    int status;
  };
  // The sixth try waits a second, whoever makes it: the right password too,
  // another account from the same address, the same account from elsewhere.
  for (const auto& c : {Case{HERE, "demo", "sbagliata", 429}, Case{HERE, "demo", DEMO_PASSWORD, 429},
                        Case{HERE, "operatore", DEMO_PASSWORD, 429}, Case{ELSEWHERE, "demo", DEMO_PASSWORD, 429},
                        Case{ELSEWHERE, "DEMO", DEMO_PASSWORD, 429}, Case{ELSEWHERE, "operatore", DEMO_PASSWORD, 200}}) {
    const auto answer = login(c.from, c.username, c.password);
    EXPECT_EQ(answer.status, c.status) << c.from << ' ' << c.username;
    if (c.status == 429) {
      EXPECT_EQ(answer.str("error"), "Troppi tentativi di accesso. Riprova tra 1 secondo.");
      EXPECT_EQ(answer.headers.at("Retry-After"), "1");
    }
  }

  // Each further failure doubles the wait.
  *clock += 1'000;
  EXPECT_EQ(login(HERE, "demo", "sbagliata").status, 401);
  const auto waiting = login(HERE, "demo", DEMO_PASSWORD);
  EXPECT_EQ(waiting.status, 429);
  EXPECT_EQ(waiting.str("error"), "Troppi tentativi di accesso. Riprova tra 2 secondi.");

  // A success ends the wait: five free failures again.
  *clock += 2'000;
  EXPECT_EQ(login(HERE, "demo", DEMO_PASSWORD).status, 200);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(login(HERE, "demo", "sbagliata").status, 401) << i;
  EXPECT_EQ(login(HERE, "demo", "sbagliata").status, 429);

  // Names nobody has are counted too.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(login(ELSEWHERE, "nessuno", "x").status, 401) << i;
  EXPECT_EQ(login(ELSEWHERE, "nessuno", "x").status, 429);
}

// Not a speed figure: without a hash for unknown names they answer about two
// hundred times faster than a wrong password, which tells the names apart.
TEST_F(SignIn, AnUnknownNameTakesAsLongAsAWrongPassword) {
  start({.freeFailures = 1'000});
  const auto fastest = [&](const std::string& username) {
    auto best = std::chrono::steady_clock::duration::max();
    for (int i = 0; i < 3; ++i) {
      Client client(service->port());
      const auto started = std::chrono::steady_clock::now();
      EXPECT_EQ(client.login(username, "sbagliata").status, 401);
      best = std::min(best, std::chrono::steady_clock::now() - started);
    }
    return best;
  };
  const auto unknown = fastest("nessuno");
  const auto wrong = fastest("demo");
  EXPECT_GT(unknown * 3, wrong) << std::chrono::duration_cast<std::chrono::microseconds>(unknown).count() << " µs against "
                                << std::chrono::duration_cast<std::chrono::microseconds>(wrong).count() << " µs";
}

}  // namespace
}  // namespace lumaro::server
