// The desktop store frame: the store's window animates in over the Hub
// (entering → open) and out again (exiting) while the store's leave flow
// departs after a good save. The workspace stays drawn while it fades out,
// and a leave that fails on the way returns the frame to open. A frame made
// for a store already on screen (after a switch from the phone layout)
// opens at once.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include "app/store/leave_store_flow.h"

namespace lumaro::app::store {

class StoreDataProvider;

class StoreFrameController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(lumaro::app::store::StoreDataProvider* provider READ provider WRITE setProvider NOTIFY providerChanged)
  Q_PROPERTY(lumaro::app::store::LeaveStoreFlow* leaveFlow READ leaveFlow WRITE setLeaveFlow NOTIFY leaveFlowChanged)
  Q_PROPERTY(bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY reducedMotionChanged)
  // The store has already made its entrance in the other layout.
  Q_PROPERTY(bool alreadyEntered READ alreadyEntered WRITE setAlreadyEntered NOTIFY alreadyEnteredChanged)
  Q_PROPERTY(State state READ state NOTIFY stateChanged)
  // The workspace may be drawn: open, and still while fading out.
  Q_PROPERTY(bool frameReady READ frameReady NOTIFY stateChanged)
  // The fade in and out, 0 with reduced motion.
  Q_PROPERTY(int transitionMs READ transitionMs NOTIFY reducedMotionChanged)

 public:
  enum class State { Entering, Open, Exiting };
  Q_ENUM(State)

  static constexpr int TRANSITION_MS = 420;
  static constexpr int SAFETY_MS = 670;

  explicit StoreFrameController(QObject* parent = nullptr);

  StoreDataProvider* provider() const { return provider_; }
  void setProvider(StoreDataProvider* provider);
  LeaveStoreFlow* leaveFlow() const { return leaveFlow_; }
  void setLeaveFlow(LeaveStoreFlow* flow);
  bool reducedMotion() const { return reducedMotion_; }
  void setReducedMotion(bool reduced);
  bool alreadyEntered() const { return alreadyEntered_; }
  void setAlreadyEntered(bool entered);
  State state() const { return state_; }
  bool frameReady() const { return state_ != State::Entering; }
  int transitionMs() const { return reducedMotion_ ? 0 : TRANSITION_MS; }

  // Forces the frame open (a failed load must be visible).
  Q_INVOKABLE void unlockFrame();

 signals:
  void providerChanged();
  void leaveFlowChanged();
  void reducedMotionChanged();
  void alreadyEnteredChanged();
  void stateChanged();

 private:
  void setState(State state);
  void followLeaveFlow();

  QPointer<StoreDataProvider> provider_;
  QPointer<LeaveStoreFlow> leaveFlow_;
  bool reducedMotion_ = false;
  bool alreadyEntered_ = false;
  State state_ = State::Entering;
  QTimer enterTimer_;
  QTimer safetyTimer_;
};

}  // namespace lumaro::app::store
