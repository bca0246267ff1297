// The desktop store frame: the store's window animates in over the Hub
// (entering → open) and out again (exiting), and leaving first saves every
// pending change. A failed save asks the user whether to leave anyway.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/service/account_state.h"

namespace lumaro::storedata {

class StoreDataProvider;

class StoreFrameController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* account READ account WRITE setAccount NOTIFY accountChanged)
  Q_PROPERTY(StoreDataProvider* provider READ provider WRITE setProvider NOTIFY providerChanged)
  Q_PROPERTY(bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY reducedMotionChanged)
  Q_PROPERTY(QString state READ state NOTIFY stateChanged)
  Q_PROPERTY(bool frameReady READ frameReady NOTIFY stateChanged)
  Q_PROPERTY(QString confirmText READ confirmText NOTIFY confirmChanged)

 public:
  static constexpr int TRANSITION_MS = 420;
  static constexpr int SAFETY_MS = 670;

  explicit StoreFrameController(QObject* parent = nullptr);
  ~StoreFrameController() override;

  QObject* account() const { return account_; }
  void setAccount(QObject* account);
  StoreDataProvider* provider() const { return provider_; }
  void setProvider(StoreDataProvider* provider);
  bool reducedMotion() const { return reducedMotion_; }
  void setReducedMotion(bool reduced);
  QString state() const { return state_; }
  bool frameReady() const { return state_ == QLatin1String("open"); }
  // The failed-save question, empty when none is asked.
  QString confirmText() const { return confirmText_; }

  // Forces the frame open (a failed load must be visible).
  Q_INVOKABLE void unlockFrame();
  // "Torna al hub" and the like: the exit routine.
  QCoro::Task<void> exit();
  // The answer to the failed-save question.
  Q_INVOKABLE void leaveWithoutSaving();
  Q_INVOKABLE void stayInStore();

  // The question's text for a failed save's message.
  static QString failedSaveQuestion(const QString& message);

 signals:
  void accountChanged();
  void providerChanged();
  void reducedMotionChanged();
  void stateChanged();
  void confirmChanged();

 private:
  void setState(const QString& state);
  void setConfirmText(const QString& text);
  service::AccountState* accountState() const;
  QCoro::Task<void> exitStore(bool discard);

  QObject* account_ = nullptr;
  StoreDataProvider* provider_ = nullptr;
  bool reducedMotion_ = false;
  QString state_ = QStringLiteral("entering");
  QString confirmText_;
  bool exitInProgress_ = false;
  QTimer enterTimer_;
  QTimer safetyTimer_;
  QTimer exitTimer_;
};

}  // namespace lumaro::storedata
