// Slows down password guessing: after a few failed sign-ins in a row, an
// account (by the name tried, known or not) and an address must wait before
// the next try, twice as long after each further failure; a success ends the
// wait for both.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lumaro::server {

struct SignInGuardSettings {
  int freeFailures = 5;                      // failures in a row before any wait
  std::int64_t firstWaitMs = 1000;           // the wait after the last free failure
  std::int64_t maxWaitMs = 15 * 60 * 1000;   // the longest wait
};

class SignInGuard {
 public:
  explicit SignInGuard(SignInGuardSettings settings) : settings_(settings) {}

  // How long the account or the address must still wait; 0 when it may try now.
  std::int64_t waitMs(std::string_view account, std::string_view address, std::int64_t nowMs) const;
  void failed(std::string_view account, std::string_view address, std::int64_t nowMs);
  void succeeded(std::string_view account, std::string_view address);

 private:
  struct Failures {
    int count = 0;
    std::int64_t untilMs = 0;
  };
  using Table = std::unordered_map<std::string, Failures>;

  static std::int64_t remaining(const Table& table, std::string_view key, std::int64_t nowMs);
  void fail(Table& table, std::string_view key, std::int64_t nowMs);
  // Keeps the tables bounded whatever names and addresses are tried.
  void forgetOld(Table& table, std::int64_t nowMs);

  SignInGuardSettings settings_;
  Table accounts_;
  Table addresses_;
};

}  // namespace lumaro::server
