// The assign-tags mode (the top bar's assign button): while it is on, labels
// are bound and unbound live through the usual actions; cancelling puts every
// binding back as it was when the mode began, saving keeps them. The rules
// are the core's (core/workspace/esl_tags.h).
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <qcoro/qcorotask.h>

#include "app/service/owned_tasks.h"
#include "app/store/store_data_provider.h"
#include "core/workspace/esl_tags.h"

namespace lumaro::app::workspace {

class AssignTagsMode : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Held by the workspace controller")
  Q_PROPERTY(bool assignTagsMode READ assignTagsMode NOTIFY changed)
  Q_PROPERTY(bool assignTagsDirty READ assignTagsDirty NOTIFY changed)
  // Restoring the bindings after a cancel: the list's buttons wait.
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  // `leaveUltimiCambi` turns the Ultimi cambi mode off when the mode begins.
  AssignTagsMode(store::StoreDataProvider& provider, std::function<void()> leaveUltimiCambi,
                 QObject* parent = nullptr);
  ~AssignTagsMode() override;

  bool assignTagsMode() const { return on_; }
  bool assignTagsDirty() const { return dirty_; }
  bool busy() const { return busy_; }
  Q_INVOKABLE bool hasAssignTagsChanges() const { return dirty_; }

  // Remembers every label's binding and turns the mode on; the shell clears
  // the selection, closes the side panels and shows the product list.
  Q_INVOKABLE void enterAssignTagsMode();
  // Keeps the bindings as they are now; nothing is sent.
  Q_INVOKABLE void saveAssignTagsMode();
  // Puts the remembered bindings back (one label update each), then turns the mode off.
  QCoro::Task<bool> cancelAssignTagsMode();
  Q_INVOKABLE void startCancelAssignTagsMode();
  // The assign button: enters the mode, or leaves it (as a cancel) when nothing changed.
  Q_INVOKABLE void pressAssignButton();

 signals:
  void changed();

 private:
  std::span<const lumaro::store::EslTag> tags() const;
  void refresh();

  store::StoreDataProvider& provider_;
  std::function<void()> leaveUltimiCambi_;
  lumaro::workspace::RememberedBindings remembered_;
  bool on_ = false;
  bool dirty_ = false;
  bool busy_ = false;
  service::OwnedTasks tasks_;  // last: its tasks are let go before what they use
};

}  // namespace lumaro::app::workspace
