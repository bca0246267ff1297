/*
 * Turns one event into the next layout state and the flags for work to be done outside it. An
 * event that opens the catalogue, the queue or the zone panel closes the other two. The catalogue
 * and the queue close at once in the state, but the zone closes by a request that is answered
 * later with ZoneClosed, so zoneOpen can stay true for a while beside a panel just opened. A
 * refused event leaves state and effects untouched.
 */
#include "core/workspace/desktop_shell.h"

namespace lumaro::workspace {
namespace {

// Joins the lambdas into one visitor. None of them takes a generic argument, so an event type
// without a handler fails to compile.
template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

void closeCatalog(ShellState& state) {
  state.catalog = CatalogPanel::None;
  state.devicesLevel = DevicesLevel::Grid;
  state.devicesTagType.clear();
  state.tagImportTypeFilter.clear();
}

// The zone panel closes through the controller, which reports ZoneClosed.
void closeZone(ShellStep& step) {
  if (step.state.zoneOpen) step.effects.closeZone = true;
}

}  // namespace

ShellStep reduceShell(ShellState state, const ShellEvent& event, const ShellContext& context) {
  ShellStep step{std::move(state), {}};
  ShellState& s = step.state;
  ShellEffects& effects = step.effects;
  std::visit(
      Overloaded{
          [&](const shell::SetContentView& e) {
            if (e.view == s.contentView) return;
            if (e.view == ContentView::List) {
              closeZone(step);
              effects.clearAllPendingPrices = true;
              s.transition = ContentTransition::ToList;
            } else {
              // Tested before any effect is set, so the selection survives the refusal.
              if (context.assignMode) return;  // the tab is disabled there
              effects.clearSelection = true;
              s.transition = ContentTransition::ToPiano;
            }
            s.contentView = e.view;
            effects.startTransitionTimer = true;
          },
          [&](const shell::TransitionEnded&) { s.transition = ContentTransition::None; },
          [&](const shell::ToggleCatalog& e) {
            effects.clearSelection = true;
            closeZone(step);
            s.queueOpen = false;
            // Closing also drops tagImportTypeFilter; switching to the other panel keeps it.
            if (s.catalog == e.panel) {
              closeCatalog(s);
            } else {
              s.catalog = e.panel;
              s.devicesLevel = DevicesLevel::Grid;
              s.devicesTagType.clear();
            }
          },
          [&](const shell::OpenQueue& e) {
            if (context.assignMode || context.queueEmpty || !context.canPersist) return;
            closeZone(step);
            closeCatalog(s);
            if (e.section) {
              s.queueSection = *e.section;
              s.queueOpen = true;
            } else {
              // With the queue open at Avvisi, an event without a section closes it and leaves the
              // section at Coda.
              s.queueSection = QueueSection::Coda;
              s.queueOpen = !s.queueOpen;
            }
          },
          [&](const shell::CloseQueue&) { s.queueOpen = false; },
          [&](const shell::CloseCatalog&) { closeCatalog(s); },
          [&](const shell::ToggleLogs&) { s.logsOpen = !s.logsOpen; },
          [&](const shell::ZoneOpened&) {
            s.zoneOpen = true;
            closeCatalog(s);
            s.queueOpen = false;
          },
          [&](const shell::ZoneClosed&) { s.zoneOpen = false; },
          [&](const shell::SelectionChanged& e) {
            // Opening the catalogue asks for the selection to be cleared, so closing on an empty
            // selection could shut the panel just opened.
            if (!e.empty) closeCatalog(s);
          },
          [&](const shell::QueueEmptied&) {
            effects.clearStationAlert = true;
            s.queueOpen = false;
          },
          [&](const shell::ShowStation&) {
            s.queueOpen = false;
            closeZone(step);
            s.catalog = CatalogPanel::Devices;
            s.devicesLevel = DevicesLevel::Station;
            s.devicesTagType.clear();
          },
      },
      event);
  return step;
}

}  // namespace lumaro::workspace
