// The desktop workspace's layout for QML: which content shows and which
// panels are open, run by the core's reducer. Its effects reach the zone
// (the controller), the list's selection and the price queue. One per store
// session, held by the workspace controller, so both shells share it.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include "core/workspace/desktop_shell.h"

namespace lumaro::app::workspace {

class WorkspaceController;
class ProductListModel;

class DesktopShellState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Held by the workspace controller")
  Q_PROPERTY(ContentView contentView READ contentView NOTIFY changed)
  Q_PROPERTY(ContentTransition contentTransition READ contentTransition NOTIFY changed)
  Q_PROPERTY(bool queueOpen READ queueOpen NOTIFY changed)
  Q_PROPERTY(QueueSection queueSection READ queueSection NOTIFY changed)
  Q_PROPERTY(CatalogPanel catalogPanel READ catalogPanel NOTIFY changed)
  Q_PROPERTY(bool logsOpen READ logsOpen NOTIFY changed)
  Q_PROPERTY(bool zoneOpen READ zoneOpen NOTIFY changed)
  Q_PROPERTY(int queuedCount READ queuedCount NOTIFY queueChanged)
  // The top bar's queue button: "Cambia {n} tags", or "Cambia tags" with nothing queued.
  Q_PROPERTY(QString cambiaTagsLabel READ cambiaTagsLabel NOTIFY queueChanged)
  Q_PROPERTY(int transitionMs READ transitionMs CONSTANT)
  // The department the Reparti panel brings into view, once, after it was made.
  Q_PROPERTY(QString focusRepartoId READ focusRepartoId NOTIFY changed)
  // The map layer shows the plan once it has a fixture; "Piano in preparazione" until then.
  Q_PROPERTY(bool planReady READ planReady NOTIFY storeChanged)
  // "Base Station: On"/"Base Station: Offline", "" for a store without one.
  Q_PROPERTY(QString baseStationBadge READ baseStationBadge NOTIFY storeChanged)

 public:
  enum class ContentView { Piano, List };
  Q_ENUM(ContentView)
  enum class ContentTransition { None, ToList, ToPiano };
  Q_ENUM(ContentTransition)
  enum class QueueSection { Coda, Avvisi };
  Q_ENUM(QueueSection)
  enum class CatalogPanel { None, Repartos, Devices };
  Q_ENUM(CatalogPanel)

  DesktopShellState(WorkspaceController& workspace, ProductListModel& list, QObject* parent = nullptr);

  ContentView contentView() const { return static_cast<ContentView>(state_.contentView); }
  ContentTransition contentTransition() const { return static_cast<ContentTransition>(state_.transition); }
  bool queueOpen() const { return state_.queueOpen; }
  QueueSection queueSection() const { return static_cast<QueueSection>(state_.queueSection); }
  CatalogPanel catalogPanel() const { return static_cast<CatalogPanel>(state_.catalog); }
  bool logsOpen() const { return state_.logsOpen; }
  bool zoneOpen() const { return state_.zoneOpen; }
  int queuedCount() const { return queuedCount_; }
  QString cambiaTagsLabel() const;
  int transitionMs() const;
  bool planReady() const;
  QString baseStationBadge() const;
  const lumaro::workspace::ShellState& state() const { return state_; }

  // The assign-tags mode, as far as the layout's rules read it.
  void setAssignMode(bool on) { assignMode_ = on; }

  Q_INVOKABLE void setContentView(lumaro::app::workspace::DesktopShellState::ContentView view);
  Q_INVOKABLE void toggleCatalog(lumaro::app::workspace::DesktopShellState::CatalogPanel panel);
  Q_INVOKABLE void closeCatalog();
  Q_INVOKABLE void toggleQueue();
  Q_INVOKABLE void openQueueAt(lumaro::app::workspace::DesktopShellState::QueueSection section);
  Q_INVOKABLE void closeQueue();
  Q_INVOKABLE void toggleLogs();
  Q_INVOKABLE void showStation();
  // Opens the Reparti panel (if closed) at that department.
  void showReparto(const QString& repartoId);
  QString focusRepartoId() const { return focusRepartoId_; }

 signals:
  void changed();
  void queueChanged();
  void storeChanged();

 private:
  void dispatch(const lumaro::workspace::ShellEvent& event);
  void recountQueue();

  WorkspaceController& workspace_;
  ProductListModel& list_;
  lumaro::workspace::ShellState state_;
  QTimer transitionTimer_;
  int queuedCount_ = 0;
  bool assignMode_ = false;
  QString focusRepartoId_;
};

}  // namespace lumaro::app::workspace
