/*
 * Reads, writes and deletes secrets with one QtKeychain job per call. The job lives in the
 * coroutine's frame, is started, and is examined after its finished signal. This needs a running
 * event loop, and errors come back as none or false rather than as exceptions.
 */
#include "app/service/secret_store.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include "app/service/logging.h"

namespace lumaro::app::service {

KeychainSecretStore::KeychainSecretStore(QString serviceName) : serviceName_(std::move(serviceName)) {}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key) {
  QKeychain::ReadPasswordJob job(serviceName_);
  // The job is not on the heap of its own, so it must not delete itself when it finishes; its
  // result is also read after that.
  job.setAutoDelete(false);
  job.setInsecureFallback(false);
  job.setKey(key);
  job.start();
  co_await qCoro(&job, &QKeychain::Job::finished);
  if (job.error() == QKeychain::NoError) co_return job.textData();
  // A missing entry is an ordinary result and stays out of the log; other errors are logged,
  // though the caller gets none in both cases.
  if (job.error() != QKeychain::EntryNotFound) {
    qCWarning(lcService) << "credential store cannot be read:" << job.errorString();
  }
  co_return std::nullopt;
}

QCoro::Task<bool> KeychainSecretStore::write(QString key, QString secret) {
  QKeychain::WritePasswordJob job(serviceName_);
  job.setAutoDelete(false);
  job.setInsecureFallback(false);
  job.setKey(key);
  job.setTextData(secret);
  job.start();
  co_await qCoro(&job, &QKeychain::Job::finished);
  if (job.error() != QKeychain::NoError) {
    qCWarning(lcService) << "credential store cannot be written:" << job.errorString();
    co_return false;
  }
  co_return true;
}

QCoro::Task<bool> KeychainSecretStore::remove(QString key) {
  QKeychain::DeletePasswordJob job(serviceName_);
  job.setAutoDelete(false);
  job.setInsecureFallback(false);
  job.setKey(key);
  job.start();
  co_await qCoro(&job, &QKeychain::Job::finished);
  // An entry that was not there counts as removed, so deleting the same key twice succeeds both
  // times.
  co_return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
}

}  // namespace lumaro::app::service
