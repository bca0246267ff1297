// The desktop workspace's layout rules: the map and the list swap with a
// transition, panels stay exclusive, and the queue panel opens only when
// there is something to send and the store can be saved.
#include "core/workspace/desktop_shell.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumaro::workspace {
namespace {

// Nothing here blocks the queue panel or the map: there is something to send, the store can be
// saved and assign mode is off. Rows that test a refusal pass their own context instead.
const ShellContext READY{.assignMode = false, .queueEmpty = false, .canPersist = true};

// Folds the events, in order, from a default ShellState, with the same context at each step. The
// effects of each step are dropped, so a test that checks effects must run its last event through
// reduceShell directly.
ShellState after(const std::vector<ShellEvent>& events, const ShellContext& context = READY) {
  ShellState state;
  for (const auto& event : events) state = reduceShell(state, event, context).state;
  return state;
}

// Each row applies one event to a prepared state. The effects are compared as a whole, so an extra
// effect fails a row just as a missing one does.
TEST(DesktopShell, MapAndListSwapWithATransition) {
  struct Case {
    const char* name;
    ShellState state;
    ShellEvent event;
    ShellContext context;
    ContentView view;
    ContentTransition transition;
    ShellEffects effects;
  };
  // TransitionEnded is needed to start from a list at rest; without it the state would still carry
  // ToList, and the assign mode row, which expects None, would not start from None.
  const ShellState onList = after({shell::SetContentView{ContentView::List}, shell::TransitionEnded{}});
  const ShellState withZone = after({shell::ZoneOpened{}});
  // The view changes at once, while the transition stays set until TransitionEnded arrives. Going
  // to the list drops pending prices, and closes the zone only if one is open; going back to the
  // map clears the selection instead. A request for the current view, or for the map in assign
  // mode, changes nothing and starts no timer.
  const Case cases[] = {
      {"the current view does nothing", {}, shell::SetContentView{ContentView::Piano}, READY, ContentView::Piano,
       ContentTransition::None, {}},
      {"to the list", {}, shell::SetContentView{ContentView::List}, READY, ContentView::List,
       ContentTransition::ToList, {.clearAllPendingPrices = true, .startTransitionTimer = true}},
      {"to the list with a zone open", withZone, shell::SetContentView{ContentView::List}, READY, ContentView::List,
       ContentTransition::ToList, {.closeZone = true, .clearAllPendingPrices = true, .startTransitionTimer = true}},
      {"back to the map", onList, shell::SetContentView{ContentView::Piano}, READY, ContentView::Piano,
       ContentTransition::ToPiano, {.clearSelection = true, .startTransitionTimer = true}},
      {"no map in assign mode", onList, shell::SetContentView{ContentView::Piano},
       {.assignMode = true, .queueEmpty = false, .canPersist = true}, ContentView::List, ContentTransition::None, {}},
      {"the transition ends", after({shell::SetContentView{ContentView::List}}), shell::TransitionEnded{}, READY,
       ContentView::List, ContentTransition::None, {}},
  };
  for (const auto& c : cases) {
    const auto step = reduceShell(c.state, c.event, c.context);
    EXPECT_EQ(step.state.contentView, c.view) << c.name;
    EXPECT_EQ(step.state.transition, c.transition) << c.name;
    EXPECT_EQ(step.effects, c.effects) << c.name;
  }
}

// State and effects are both checked here: the panels live in ShellState, while the zone, the
// selection and the station alert are acted on through effects.
TEST(DesktopShell, PanelsStayExclusive) {
  // A catalogue panel opens, closes the queue panel and the zone, and toggles.
  auto state = after({shell::OpenQueue{}});
  ASSERT_TRUE(state.queueOpen);
  // Run as a single step, not through after(), because the clearSelection effect is checked below.
  auto step = reduceShell(state, shell::ToggleCatalog{CatalogPanel::Devices}, READY);
  EXPECT_FALSE(step.state.queueOpen);
  EXPECT_EQ(step.state.catalog, CatalogPanel::Devices);
  // Toggling Devices open starts at the grid, unlike ShowStation at the end of this test.
  EXPECT_EQ(step.state.devicesLevel, DevicesLevel::Grid);
  EXPECT_TRUE(step.effects.clearSelection);
  // Both checks start from the same state with Devices open: the same panel again closes it, while
  // another panel replaces it in one step without passing through None.
  EXPECT_EQ(reduceShell(step.state, shell::ToggleCatalog{CatalogPanel::Devices}, READY).state.catalog,
            CatalogPanel::None);
  EXPECT_EQ(reduceShell(step.state, shell::ToggleCatalog{CatalogPanel::Repartos}, READY).state.catalog,
            CatalogPanel::Repartos);

  // Devices with the zone open closes the zone.
  step = reduceShell(after({shell::ZoneOpened{}}), shell::ToggleCatalog{CatalogPanel::Devices}, READY);
  // The reducer asks for the zone to be closed through an effect, which the caller has to carry
  // out.
  EXPECT_TRUE(step.effects.closeZone);

  // The zone closes both panels; a selection closes the catalogue panel.
  state = after({shell::ToggleCatalog{CatalogPanel::Repartos}, shell::ZoneOpened{}});
  EXPECT_EQ(state.catalog, CatalogPanel::None);
  // The flag decides: with false the open catalogue panel closes, with true, just below, it stays.
  state = after({shell::ToggleCatalog{CatalogPanel::Repartos}, shell::SelectionChanged{false}});
  EXPECT_EQ(state.catalog, CatalogPanel::None);
  state = after({shell::ToggleCatalog{CatalogPanel::Repartos}, shell::SelectionChanged{true}});
  EXPECT_EQ(state.catalog, CatalogPanel::Repartos);

  // An emptied queue clears the station alert and closes the queue panel.
  step = reduceShell(after({shell::OpenQueue{}}), shell::QueueEmptied{}, READY);
  EXPECT_FALSE(step.state.queueOpen);
  EXPECT_TRUE(step.effects.clearStationAlert);

  // The way to the Base Station.
  state = after({shell::OpenQueue{QueueSection::Avvisi}, shell::ShowStation{}});
  // One event does three things: it closes the queue panel, opens Devices and goes straight to the
  // station level.
  EXPECT_FALSE(state.queueOpen);
  EXPECT_EQ(state.catalog, CatalogPanel::Devices);
  EXPECT_EQ(state.devicesLevel, DevicesLevel::Station);
}

// OpenQueue without a section works as a toggle, while one with a section opens the panel there or
// switches an open panel to it.
TEST(DesktopShell, TheQueuePanelOpensOnlyWithSomethingToSend) {
  struct Case {
    const char* name;
    ShellContext context;
    std::vector<ShellEvent> events;
    bool open;
    // Checked even when the panel ends up closed: a refused or toggled-off panel must still read
    // Coda.
    QueueSection section;
  };
  // The last three rows each set one blocking condition. The assign mode and cannot save rows also
  // set queueEmpty to false, so that an empty queue cannot be what keeps the panel closed.
  const Case cases[] = {
      {"the button toggles at coda", READY, {shell::OpenQueue{}}, true, QueueSection::Coda},
      {"twice closes", READY, {shell::OpenQueue{}, shell::OpenQueue{}}, false, QueueSection::Coda},
      {"a section opens at it", READY, {shell::OpenQueue{QueueSection::Avvisi}}, true, QueueSection::Avvisi},
      {"a section keeps it open", READY, {shell::OpenQueue{}, shell::OpenQueue{QueueSection::Avvisi}}, true,
       QueueSection::Avvisi},
      {"empty queue", {.queueEmpty = true}, {shell::OpenQueue{}}, false, QueueSection::Coda},
      {"assign mode", {.assignMode = true, .queueEmpty = false}, {shell::OpenQueue{}}, false, QueueSection::Coda},
      {"cannot save", {.queueEmpty = false, .canPersist = false}, {shell::OpenQueue{}}, false, QueueSection::Coda},
  };
  for (const auto& c : cases) {
    const auto state = after(c.events, c.context);
    EXPECT_EQ(state.queueOpen, c.open) << c.name;
    EXPECT_EQ(state.queueSection, c.section) << c.name;
  }
}

}  // namespace
}  // namespace lumaro::workspace
