// The open store's session: one store data provider and one leave flow per
// store id, made when the account enters a store and dropped when it
// leaves; the window's layout by its width; the question that leaving may
// ask; the failure of the store's own views; and the window's close request
// waiting for the store's save. A new store id always starts a fresh
// provider.
#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QList>
#include <QPointer>
#include <QQmlError>
#include <QtQml/qqmlregistration.h>

#include "app/store/leave_store_flow.h"
#include "app/store/store_data_provider.h"
#include "app/views/confirm_prompt.h"

namespace lumaro::app::store {

class StoreViewScope;

class StoreSessionController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the program at start-up")
  Q_PROPERTY(lumaro::app::store::StoreDataProvider* provider READ provider NOTIFY providerChanged)
  Q_PROPERTY(lumaro::app::store::LeaveStoreFlow* leaveFlow READ leaveFlow NOTIFY providerChanged)
  // The leave flow's question, for the window's dialog.
  Q_PROPERTY(lumaro::app::views::ConfirmPrompt* prompt READ prompt CONSTANT)
  Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)
  // The phone layout has no store frame: the store fills the window, and a
  // provider made then shows its loading card full-window.
  Q_PROPERTY(bool phoneLayout READ phoneLayout NOTIFY phoneLayoutChanged)
  // The loading card's fade to the workspace's background, 0 with reduced motion.
  Q_PROPERTY(int loadingFadeMs READ loadingFadeMs CONSTANT)
  // The open store's views failed: the text of its error card, empty when none.
  Q_PROPERTY(QString viewFailure READ viewFailure NOTIFY viewFailureChanged)
  // The open store has been on screen in the other layout: shown again after
  // a layout switch, it does not replay its entrance.
  Q_PROPERTY(bool storeEntered READ storeEntered NOTIFY storeEnteredChanged)

 public:
  StoreSessionController(StoreDataProvider::Services services, bool reducedMotion, QObject* parent = nullptr);
  ~StoreSessionController() override;

  StoreDataProvider* provider() const { return provider_; }
  LeaveStoreFlow* leaveFlow() const { return leaveFlow_; }
  views::ConfirmPrompt* prompt() { return &prompt_; }
  double windowWidth() const { return windowWidth_; }
  void setWindowWidth(double width);
  bool phoneLayout() const { return phoneLayout_; }
  QString viewFailure() const { return viewFailure_; }
  bool storeEntered() const { return storeEntered_; }
  int loadingFadeMs() const { return reducedMotion_ ? 0 : StoreDataProvider::LOADING_FADE_MS; }

  // The engine's script failures: one raised by the store's own views while
  // a store is open is that store's failure, shown by its error card.
  void reportViewErrors(const QList<QQmlError>& errors);
  // The item holding the open store's views, for as long as it exists.
  void adoptViews(StoreViewScope* views);

 signals:
  void providerChanged();
  void windowWidthChanged();
  void phoneLayoutChanged();
  void viewFailureChanged();
  void storeEnteredChanged();
  // The open store has saved (or the user chose to lose its edits): the
  // window that asked to close may close now.
  void windowCloseApproved();

 private:
  void followStoreSession();
  void leaveStore();
  void failView(const QString& message, const QString& where);
  void setViewFailure(const QString& text);
  void setStoreEntered(bool entered);
  int departureMs() const;

  StoreDataProvider::Services services_;
  bool reducedMotion_;
  double windowWidth_ = 0;
  bool phoneLayout_ = false;
  bool storeEntered_ = false;
  QString storeId_;
  QString viewFailure_;
  views::ConfirmPrompt prompt_;
  QPointer<StoreDataProvider> provider_;
  QPointer<LeaveStoreFlow> leaveFlow_;
  QList<QPointer<StoreViewScope>> views_;
};

}  // namespace lumaro::app::store
