/*
 * Follows the account's store session and replaces the provider and leave flow as a pair whenever
 * the store id changes. followStoreSession() builds the pair from the current layout and motion
 * setting, and a later layout switch only adjusts the flow's departure time. Failures from the
 * provider's viewFailed signal and from the prompt's handler end in failView(), which logs them
 * and sets the error text.
 */
#include "app/store/store_session_controller.h"

#include "app/store/store_frame_controller.h"
#include "app/store/store_view_failure.h"
#include "app/store/store_view_scope.h"
#include "app/views/window_layout.h"

namespace lumaro::app::store {

StoreSessionController::StoreSessionController(StoreDataProvider::Services services, bool reducedMotion,
                                               QObject* parent)
    : QObject(parent), services_(services), reducedMotion_(reducedMotion) {
  connect(&services_.account, &service::AccountState::storeSessionChanged, this,
          &StoreSessionController::followStoreSession);
  connect(&services_.account, &service::AccountState::leaveStoreRequested, this,
          &StoreSessionController::leaveStore);
  prompt_.setFailureHandler([this](const QString& message, const QString& where) { failView(message, where); });
  // The account may already be in a store, and the signal connected above tells only of later
  // changes.
  followStoreSession();
}

StoreSessionController::~StoreSessionController() {
  // The flow goes first because it was built on the provider. Left to QObject's own child
  // clean-up, both would outlive prompt_ and services_, which the flow was given.
  delete leaveFlow_.data();
  delete provider_.data();
}

void StoreSessionController::setWindowWidth(double width) {
  if (windowWidth_ == width) return;
  windowWidth_ = width;
  emit windowWidthChanged();
  const bool phone = views::isPhoneLayout(width);
  // Resizing within one layout stops here; only crossing between layouts goes on.
  if (phoneLayout_ == phone) return;
  phoneLayout_ = phone;
  if (leaveFlow_) leaveFlow_->setDepartureMs(departureMs());
  // Set before phoneLayoutChanged, so views made in answer to that signal already read it as true.
  if (provider_) setStoreEntered(true);
  emit phoneLayoutChanged();
}

int StoreSessionController::departureMs() const {
  // Only the desktop frame fades out.
  return phoneLayout_ || reducedMotion_ ? 0 : StoreFrameController::TRANSITION_MS;
}

void StoreSessionController::adoptViews(StoreViewScope* views) {
  // Scopes that were destroyed have left null pointers behind; they are cleared out before the new
  // one is added, at most once.
  views_.removeAll(nullptr);
  if (!views_.contains(views)) views_.append(views);
}

void StoreSessionController::reportViewErrors(const QList<QQmlError>& errors) {
  if (!provider_) return;
  QSet<QUrl> documents;
  for (const auto& views : std::as_const(views_)) {
    if (views) documents.unite(views->documents());
  }
  for (const auto& error : errors) {
    if (!isStoreViewFailure(error, documents)) continue;
    provider_->reportViewFailure(error.description(), error.toString());
    // Only the first matching error of a batch is reported.
    return;
  }
}

void StoreSessionController::failView(const QString& message, const QString& where) {
  for (const auto& line : viewFailureLogLines(message, where))
    services_.log.append(line, service::LogLevel::error);
  setViewFailure(viewFailureText(message));
}

void StoreSessionController::setViewFailure(const QString& text) {
  if (viewFailure_ == text) return;
  viewFailure_ = text;
  emit viewFailureChanged();
}

void StoreSessionController::setStoreEntered(bool entered) {
  if (storeEntered_ == entered) return;
  storeEntered_ = entered;
  emit storeEnteredChanged();
}

void StoreSessionController::leaveStore() {
  if (leaveFlow_) leaveFlow_->start();
}

void StoreSessionController::followStoreSession() {
  const QString storeId = services_.account.storeSessionIdText();
  // An unchanged id keeps its live provider, and no store followed by no store does nothing. The
  // same id without a provider still builds one.
  if (storeId == storeId_ && (provider_ || storeId.isEmpty())) return;
  storeId_ = storeId;
  // The views let go of the old provider before it goes; its destructor sends
  // the last save of anything unsaved.
  auto* previous = provider_.data();
  auto* previousFlow = leaveFlow_.data();
  // The old pair lives on in the locals while the members are cleared, so handlers of the signals
  // below find no provider rather than the outgoing one.
  provider_ = nullptr;
  leaveFlow_ = nullptr;
  setViewFailure({});
  setStoreEntered(false);
  if (!storeId.isEmpty()) {
    StoreDataProvider::Options options;
    options.variant = phoneLayout_ ? LoadingVariant::fullscreen : LoadingVariant::frame;
    options.reducedMotion = reducedMotion_;
    provider_ = new StoreDataProvider(services_, storeId, options, this);
    connect(provider_, &StoreDataProvider::viewFailed, this, &StoreSessionController::failView);
    leaveFlow_ = new LeaveStoreFlow(*provider_, services_.account, prompt_, services_.log, this);
    leaveFlow_->setDepartureMs(departureMs());
    connect(leaveFlow_, &LeaveStoreFlow::closeApproved, this, &StoreSessionController::windowCloseApproved);
  }
  // One signal serves both properties and is sent when the new pair is complete, so its handlers
  // never see a new provider beside the old flow.
  emit providerChanged();
  // Both go once the views have let go of them.
  if (previousFlow) previousFlow->deleteLater();
  if (previous) previous->deleteLater();
}

}  // namespace lumaro::app::store
