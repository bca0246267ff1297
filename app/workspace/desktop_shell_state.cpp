/*
 * Translates QML calls and signals from the controller, the list and the store into events for the
 * core's reducer. dispatch() gives the reducer the current state and a small context, stores and
 * announces the new state, then carries out the effects. The queued count is held outside that
 * state and recounted on each snapshot change; its fall to zero is an event of its own.
 */
#include "app/workspace/desktop_shell_state.h"

#include "app/service/text_conversion.h"
#include "app/workspace/product_list_model.h"
#include "app/workspace/workspace_controller.h"
#include "core/plan/plan_status.h"
#include "core/workspace/queue_labels.h"

namespace lumaro::app::workspace {

namespace lw = lumaro::workspace;

DesktopShellState::DesktopShellState(WorkspaceController& workspace, ProductListModel& list, QObject* parent)
    : QObject(parent), workspace_(workspace), list_(list) {
  transitionTimer_.setSingleShot(true);
  transitionTimer_.setInterval(transitionMs());
  connect(&transitionTimer_, &QTimer::timeout, this, [this] { dispatch(lw::shell::TransitionEnded{}); });
  connect(&workspace, &WorkspaceController::zoneKeyChanged, this, [this] {
    // One signal serves both cases: an empty key means the zone closed, and a move from one zone
    // to another is reported as an opening.
    if (workspace_.zoneKey().isEmpty()) {
      dispatch(lw::shell::ZoneClosed{});
    } else {
      dispatch(lw::shell::ZoneOpened{});
    }
  });
  connect(&list, &ProductListModel::selectionChanged, this,
          [this] { dispatch(lw::shell::SelectionChanged{list_.selectedCount() == 0}); });
  connect(workspace.provider(), &store::StoreDataProvider::snapshotChanged, this, [this] {
    // Recounted first, so that whoever handles storeChanged already reads the new count.
    recountQueue();
    emit storeChanged();
  });
  connect(workspace.provider(), &store::StoreDataProvider::storeMetaChanged, this, &DesktopShellState::storeChanged);
  recountQueue();
}

QString DesktopShellState::cambiaTagsLabel() const {
  if (queuedCount_ == 0) return QStringLiteral("Cambia tags");
  return toQString(lw::cambiaTagsLabel(queuedCount_, false));
}

bool DesktopShellState::planReady() const {
  const auto& snapshot = workspace_.provider()->snapshot();
  return snapshot && lumaro::plan::isPlanReady(snapshot->plan.get());
}

QString DesktopShellState::baseStationBadge() const {
  return toQString(lumaro::store::baseStationBadge(workspace_.provider()->storeMeta()));
}

int DesktopShellState::transitionMs() const { return static_cast<int>(lw::CONTENT_TRANSITION_MS); }

void DesktopShellState::setContentView(ContentView view) {
  // The cast goes by number, as do the others between these enums and the core's, so both sides
  // must keep their enumerators in the same order.
  dispatch(lw::shell::SetContentView{static_cast<lw::ContentView>(view)});
}
void DesktopShellState::toggleCatalog(CatalogPanel panel) {
  dispatch(lw::shell::ToggleCatalog{static_cast<lw::CatalogPanel>(panel)});
}
void DesktopShellState::closeCatalog() { dispatch(lw::shell::CloseCatalog{}); }
// No section is named here; what this does to a queue that is already open is left to the reducer.
void DesktopShellState::toggleQueue() { dispatch(lw::shell::OpenQueue{}); }
void DesktopShellState::openQueueAt(QueueSection section) {
  dispatch(lw::shell::OpenQueue{static_cast<lw::QueueSection>(section)});
}
void DesktopShellState::closeQueue() { dispatch(lw::shell::CloseQueue{}); }
void DesktopShellState::toggleLogs() { dispatch(lw::shell::ToggleLogs{}); }
void DesktopShellState::showStation() { dispatch(lw::shell::ShowStation{}); }

void DesktopShellState::showReparto(const QString& repartoId) {
  // The event is a toggle, so it is sent only when the departments panel is not the one showing;
  // otherwise it would act on the panel that is wanted.
  if (state_.catalog != lw::CatalogPanel::Repartos) dispatch(lw::shell::ToggleCatalog{lw::CatalogPanel::Repartos});
  focusRepartoId_ = repartoId;
  // focusRepartoId_ is not part of state_, so dispatch() cannot notice that it changed.
  emit changed();
}

void DesktopShellState::recountQueue() {
  const int before = queuedCount_;
  queuedCount_ = workspace_.priceQueue() ? workspace_.priceQueue()->listEnqueuedCount() : 0;
  // Going from 3 to 0 announces the count and then sends QueueEmptied; staying at 0 stops here, so
  // the event marks only the moment of emptying.
  if (queuedCount_ == before) return;
  emit queueChanged();
  if (queuedCount_ == 0) dispatch(lw::shell::QueueEmptied{});
}

void DesktopShellState::dispatch(const lw::ShellEvent& event) {
  const auto* provider = workspace_.provider();
  // The context is read afresh for each event, so queuedCount_ has to be up to date before
  // dispatch() is called, as it is in recountQueue().
  const lw::ShellContext context{assignMode_, queuedCount_ == 0, provider && provider->canPersist()};
  auto step = lw::reduceShell(state_, event, context);
  // Compared before the move below, which empties step.state into state_.
  const bool stateChanged = !(step.state == state_);
  state_ = std::move(step.state);
  if (stateChanged) emit changed();
  // Effects after the new state is in place: each may report back (a closed zone).
  const auto& effects = step.effects;
  if (effects.startTransitionTimer) transitionTimer_.start();
  // If the list answers with selectionChanged, dispatch() runs again inside this call. The nested
  // run has its own step, so the effects still due here are unaffected.
  if (effects.clearSelection) list_.clearSelection();
  if (effects.closeZone) workspace_.closeZone();
  if (effects.clearAllPendingPrices && workspace_.priceQueue()) workspace_.priceQueue()->clearAllPendingPrices();
}

}  // namespace lumaro::app::workspace
