/*
 * Counts failed sign-ins in two tables, one by account and one by address, and turns each count
 * into a time until which waitMs() reports a wait. failed() and succeeded() update both tables,
 * while waitMs() takes the longer of the two waits and changes nothing. No try is refused here:
 * the caller has to ask waitMs() first and report the outcome afterwards.
 */
#include "server/sign_in_guard.h"

#include <algorithm>

namespace lumaro::server {
namespace {

constexpr std::size_t MAX_TRACKED = 100'000;

}  // namespace

std::int64_t SignInGuard::remaining(const Table& table, std::string_view key, std::int64_t nowMs) {
  const auto found = table.find(std::string(key));
  return found == table.end() ? 0 : std::max<std::int64_t>(0, found->second.untilMs - nowMs);
}

std::int64_t SignInGuard::waitMs(std::string_view account, std::string_view address, std::int64_t nowMs) const {
  return std::max(remaining(accounts_, account, nowMs), remaining(addresses_, address, nowMs));
}

void SignInGuard::failed(std::string_view account, std::string_view address, std::int64_t nowMs) {
  fail(accounts_, account, nowMs);
  fail(addresses_, address, nowMs);
}

void SignInGuard::succeeded(std::string_view account, std::string_view address) {
  accounts_.erase(std::string(account));
  addresses_.erase(std::string(address));
}

void SignInGuard::fail(Table& table, std::string_view key, std::int64_t nowMs) {
  if (table.size() >= MAX_TRACKED) forgetOld(table, nowMs);
  // Looked up after forgetOld(), whose erasing could leave this reference dangling.
  auto& failures = table[std::string(key)];
  ++failures.count;
  // With the default settings the 5th failure waits 1 s, the 6th 2 s, and the 15th, at 1024 s, is
  // cut to 900 s.
  const int beyond = failures.count - settings_.freeFailures;
  if (beyond < 0) return;
  std::int64_t wait = settings_.firstWaitMs;
  for (int i = 0; i < beyond && wait < settings_.maxWaitMs; ++i) wait *= 2;
  failures.untilMs = nowMs + std::min(wait, settings_.maxWaitMs);
}

void SignInGuard::forgetOld(Table& table, std::int64_t nowMs) {
  // Whoever waits no more is forgotten; if that frees nothing, everyone is.
  std::erase_if(table, [&](const auto& entry) { return entry.second.untilMs <= nowMs; });
  if (table.size() >= MAX_TRACKED) table.clear();
}

}  // namespace lumaro::server
