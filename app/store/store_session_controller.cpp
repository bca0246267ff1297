#include "app/store/store_session_controller.h"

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
