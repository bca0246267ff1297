/*
 * Keeps the bearer token in the credential store and falls back to memory when a write is refused.
 */
#include "app/service/api_token_store.h"

namespace lumaro::app::service {

ApiTokenStore::ApiTokenStore(SecretStore& secrets, std::function<void(const QString&)> notice)
    : secrets_(secrets), notice_(std::move(notice)) {}

QCoro::Task<std::optional<QString>> ApiTokenStore::getApiToken() {
  // A token in memory exists only after a refused write, so it is newer than whatever the store
  // still holds and must win.
  if (memoryToken_) co_return memoryToken_;
  const QString key = TOKEN_KEY;
  auto token = co_await secrets_.read(key);
  if (token && token->isEmpty()) co_return std::nullopt;
  co_return token;
}

QCoro::Task<void> ApiTokenStore::setApiToken(std::optional<QString> token) {
  // Temporaries stay out of co_await expressions: GCC 12 may destroy them
  // while the coroutine is suspended.
  const QString key = TOKEN_KEY;
  if (!token || token->isEmpty()) {
    memoryToken_.reset();
    co_await secrets_.remove(key);
    co_return;
  }
  const QString value = *token;
  const bool stored = co_await secrets_.write(key, value);
  // Once a write succeeds the memory copy has to go, or it would hide the stored token.
  if (stored) {
    memoryToken_.reset();
    co_return;
  }
  memoryToken_ = token;
  if (!noticeGiven_) {
    noticeGiven_ = true;
    notice_(SESSION_NOT_REMEMBERED);
  }
}

}  // namespace lumaro::app::service
