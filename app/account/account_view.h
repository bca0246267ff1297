// What the views and the Hub read of the account, and the few things they
// ask of it: who is signed in, their stores and figures, which store is
// open. The account state implements it; the Hub's tests implement it with
// their own figures.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

#include "core/protocol/wire_records.h"

namespace lumaro::app::account {

class AccountView : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The account is made by the program at start-up")
  Q_PROPERTY(bool bootstrapping READ bootstrapping NOTIFY bootstrappingChanged)
  Q_PROPERTY(QString restoreError READ restoreErrorText NOTIFY restoreErrorChanged)
  Q_PROPERTY(QString bootMessage READ bootMessage NOTIFY restoreErrorChanged)
  Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY authenticationChanged)
  Q_PROPERTY(bool signingIn READ signingIn NOTIFY signingInChanged)
  Q_PROPERTY(QString signInLabel READ signInLabel NOTIFY signingInChanged)
  Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
  Q_PROPERTY(QString userAvatar READ userAvatar NOTIFY userChanged)
  Q_PROPERTY(QString userFirstName READ userFirstName NOTIFY userChanged)
  Q_PROPERTY(bool isOwner READ isOwner NOTIFY userChanged)
  Q_PROPERTY(QString storeSessionId READ storeSessionIdText NOTIFY storeSessionChanged)
  Q_PROPERTY(bool storeOpen READ storeOpen NOTIFY storeSessionChanged)
  Q_PROPERTY(bool isStoreClosing READ isStoreClosing NOTIFY storeClosingChanged)

 public:
  using QObject::QObject;

  // ---- read ----
  virtual bool bootstrapping() const = 0;
  // Why the session could not be restored while the stored token is kept
  // (no answer, a server error); empty otherwise.
  virtual QString restoreErrorText() const = 0;
  virtual bool isAuthenticated() const = 0;
  virtual bool signingIn() const = 0;
  virtual QString errorText() const = 0;
  virtual const std::optional<protocol::UserProfile>& user() const = 0;
  virtual const std::vector<protocol::StoreSummary>& stores() const = 0;
  virtual const protocol::HubStats& hubStats() const = 0;
  // Empty when no store is open.
  virtual QString storeSessionIdText() const = 0;
  virtual bool isStoreClosing() const = 0;

  // ---- derived ----
  // The loading card's message while the session is restored; empty once
  // the restore failed (the card then shows the failure).
  QString bootMessage() const;
  // The sign-in button's text.
  QString signInLabel() const;
  QString userAvatar() const;
  // The first word of the user's name.
  QString userFirstName() const;
  bool isOwner() const { return user() && user()->isOwner(); }
  bool storeOpen() const { return !storeSessionIdText().isEmpty(); }

  // ---- asked by the views ----
  // The loading card's "Riprova" after a failed session restore.
  Q_INVOKABLE virtual void retrySessionRestore() = 0;
  // The sign-in form's submit: a failure shows only through `error`.
  Q_INVOKABLE virtual void submitSignIn(const QString& username, const QString& password) = 0;
  Q_INVOKABLE virtual void enterStore(const QString& storeId) = 0;
  // "Torna al hub": the open store's leave flow takes it from here.
  Q_INVOKABLE virtual void requestExit() = 0;

 signals:
  void bootstrappingChanged();
  void restoreErrorChanged();
  void authenticationChanged();
  void signingInChanged();
  void errorChanged();
  void userChanged();
  void storesChanged();
  void hubStatsChanged();
  void storeSessionChanged();
  void storeClosingChanged();
};

}  // namespace lumaro::app::account
