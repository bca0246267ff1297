// The desktop store frame: the store's window animates in over the Hub
// (entering → open) and out again (exiting) while the store's leave flow
// departs after a good save.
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
  Q_PROPERTY(State state READ state NOTIFY stateChanged)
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
  State state() const { return state_; }
  bool frameReady() const { return state_ == State::Open; }
  int transitionMs() const { return reducedMotion_ ? 0 : TRANSITION_MS; }

  // Forces the frame open (a failed load must be visible).
  Q_INVOKABLE void unlockFrame();

 signals:
  void providerChanged();
  void leaveFlowChanged();
  void reducedMotionChanged();
  void stateChanged();

 private:
  void setState(State state);
  void followLeaveFlow();

  QPointer<StoreDataProvider> provider_;
  QPointer<LeaveStoreFlow> leaveFlow_;
  bool reducedMotion_ = false;
  State state_ = State::Entering;
  QTimer enterTimer_;
  QTimer safetyTimer_;
};

}  // namespace lumaro::app::store
