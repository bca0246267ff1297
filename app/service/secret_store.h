// The operating system's per-user credential store, behind a seam so that
// tests can stand in for it.
#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace lumaro::app::service {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // The stored secret; none when there is none or the store cannot be read.
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  // Whether the secret is now stored (false: the store refused or is missing).
  virtual QCoro::Task<bool> write(QString key, QString secret) = 0;
  // Whether no secret is left under the key.
  virtual QCoro::Task<bool> remove(QString key) = 0;
};

// The Secret Service / Credential Manager / Keychain through QtKeychain.
// Never falls back to a plain file.
class KeychainSecretStore final : public SecretStore {
 public:
  explicit KeychainSecretStore(QString serviceName);
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<bool> write(QString key, QString secret) override;
  QCoro::Task<bool> remove(QString key) override;

 private:
  QString serviceName_;
};

}  // namespace lumaro::app::service
