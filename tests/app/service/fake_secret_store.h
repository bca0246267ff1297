// A credential store in memory that can be told to refuse reads or writes.
#pragma once

#include <QHash>

#include "app/service/secret_store.h"

namespace lumaro::testing {

class FakeSecretStore final : public app::service::SecretStore {
 public:
  bool readable = true;
  bool writable = true;
  QHash<QString, QString> secrets;

  QCoro::Task<std::optional<QString>> read(QString key) override {
    if (!readable || !secrets.contains(key)) co_return std::nullopt;
    co_return secrets.value(key);
  }
  QCoro::Task<bool> write(QString key, QString secret) override {
    if (!writable) co_return false;
    secrets.insert(key, secret);
    co_return true;
  }
  QCoro::Task<bool> remove(QString key) override {
    secrets.remove(key);
    co_return true;
  }
};

}  // namespace lumaro::testing
