/*
 * Runs a small state machine: timers, property setters and the provider's signal can open an
 * entering frame, while the leave flow's stage moves it to Exiting and back. The opening triggers
 * all go through unlockFrame(), which acts only in Entering, so a late one cannot undo an exit.
 * setState() tells the provider whether the frame is ready before stateChanged goes out.
 */
#include "app/store/store_frame_controller.h"

#include "app/store/store_data_provider.h"

namespace lumaro::app::store {

StoreFrameController::StoreFrameController(QObject* parent) : QObject(parent) {
  for (auto* timer : {&enterTimer_, &safetyTimer_}) timer->setSingleShot(true);
  // Both timers lead to the same unlock: if the one at 420 ms has opened the frame, the one at 670
  // ms finds it Open and does nothing.
  enterTimer_.setInterval(TRANSITION_MS);
  safetyTimer_.setInterval(SAFETY_MS);
  connect(&enterTimer_, &QTimer::timeout, this, &StoreFrameController::unlockFrame);
  connect(&safetyTimer_, &QTimer::timeout, this, &StoreFrameController::unlockFrame);
  enterTimer_.start();
  safetyTimer_.start();
}

void StoreFrameController::setProvider(StoreDataProvider* provider) {
  if (provider_ == provider) return;
  if (provider_) disconnect(provider_, nullptr, this, nullptr);
  provider_ = provider;
  if (provider_) {
    connect(provider_, &StoreDataProvider::unlockFrameRequested, this, &StoreFrameController::unlockFrame);
    // A new provider gets the present value at once, since setState() reports only changes.
    provider_->setFrameReady(frameReady());
  }
  emit providerChanged();
}

void StoreFrameController::setLeaveFlow(LeaveStoreFlow* flow) {
  if (leaveFlow_ == flow) return;
  if (leaveFlow_) disconnect(leaveFlow_, nullptr, this, nullptr);
  leaveFlow_ = flow;
  if (leaveFlow_) connect(leaveFlow_, &LeaveStoreFlow::stageChanged, this, &StoreFrameController::followLeaveFlow);
  emit leaveFlowChanged();
  // The flow may already be departing when it is set, so its stage is read without waiting for a
  // signal.
  followLeaveFlow();
}

void StoreFrameController::setReducedMotion(bool reduced) {
  if (reducedMotion_ == reduced) return;
  reducedMotion_ = reduced;
  if (reduced) unlockFrame();
  emit reducedMotionChanged();
}

void StoreFrameController::setAlreadyEntered(bool entered) {
  if (alreadyEntered_ == entered) return;
  alreadyEntered_ = entered;
  if (entered) unlockFrame();
  emit alreadyEnteredChanged();
}

void StoreFrameController::setState(State state) {
  if (state_ == state) return;
  state_ = state;
  if (provider_) provider_->setFrameReady(frameReady());
  emit stateChanged();
}

void StoreFrameController::unlockFrame() {
  if (state_ == State::Entering) setState(State::Open);
}

void StoreFrameController::followLeaveFlow() {
  // The frame fades out while the flow departs, and comes back when the
  // flow returns without leaving. (A flow that is gone took the store with it.)
  if (!leaveFlow_) return;
  if (leaveFlow_->stage() == LeaveStoreFlow::Stage::Departing) {
    setState(State::Exiting);
  } else if (state_ == State::Exiting) {
    // Other stages leave a frame that is still Entering alone, so its entrance goes on.
    setState(State::Open);
  }
}

}  // namespace lumaro::app::store
