// The bearer token: read afresh from the credential store at every request,
// so a token replaced by a password change is used by every later request.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/service/secret_store.h"

namespace lumaro::app::service {

inline constexpr char TOKEN_KEY[] = "lumaro.api.token";

class ApiTokenStore {
 public:
  // `notice` receives, once, the sentence that the session will not be
  // remembered after this run (the account state writes it to the app log).
  ApiTokenStore(SecretStore& secrets, std::function<void(const QString&)> notice);

  QCoro::Task<std::optional<QString>> getApiToken();
  // A non-empty token is stored; an empty one or none removes it.
  QCoro::Task<void> setApiToken(std::optional<QString> token);

 private:
  SecretStore& secrets_;
  std::function<void(const QString&)> notice_;
  // Used when the credential store refused the token: the session still works
  // for this run instead of failing on every request.
  std::optional<QString> memoryToken_;
  bool noticeGiven_ = false;
};

inline constexpr char SESSION_NOT_REMEMBERED[] =
    "Archivio credenziali non disponibile: la sessione resterà attiva solo fino alla chiusura dell'app.";

}  // namespace lumaro::app::service
