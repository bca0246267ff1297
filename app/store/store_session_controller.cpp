#include "app/store/store_session_controller.h"

#include <QRegularExpression>

namespace lumaro::storedata {

StoreSessionController::StoreSessionController(StoreDataProvider::Services services, bool reducedMotion,
                                               QObject* parent)
    : QObject(parent), services_(services), reducedMotion_(reducedMotion) {
  connect(&services_.account, &service::AccountState::storeSessionChanged, this,
          &StoreSessionController::followStoreSession);
  followStoreSession();
}

StoreSessionController::~StoreSessionController() { delete provider_.data(); }

void StoreSessionController::setPhoneLayout(bool phone) {
  if (phoneLayout_ == phone) return;
  phoneLayout_ = phone;
  emit phoneLayoutChanged();
}

void StoreSessionController::reportViewErrors(const QList<QQmlError>& errors) {
  if (!provider_) return;
  // Thrown script errors (TypeError, ReferenceError…), not layout warnings.
  static const QRegularExpression thrown(QStringLiteral("^\\w*Error\\b"));
  for (const auto& error : errors) {
    if (!error.url().path().contains(QLatin1String("/Lumaro/Store/"))) continue;
    if (!thrown.match(error.description()).hasMatch()) continue;
    provider_->reportViewFailure(error.description(), error.toString());
    return;
  }
}

void StoreSessionController::followStoreSession() {
  const QString storeId = services_.account.storeSessionIdText();
  if (storeId == storeId_ && (provider_ || storeId.isEmpty())) return;
  storeId_ = storeId;
  // The views let go of the old provider before it goes; its destructor sends
  // the last save of anything unsaved.
  auto* previous = provider_.data();
  provider_ = nullptr;
  if (!storeId.isEmpty()) {
    StoreDataProvider::Options options;
    options.variant = phoneLayout_ ? LoadingVariant::fullscreen : LoadingVariant::frame;
    options.reducedMotion = reducedMotion_;
    provider_ = new StoreDataProvider(services_, storeId, options, this);
  }
  emit providerChanged();
  if (previous) previous->deleteLater();
}

}  // namespace lumaro::storedata
