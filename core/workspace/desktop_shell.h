// The desktop workspace's layout state as a reducer: which content shows
// (the map or the product list) and which side panels are open, with the
// rules that keep the panels exclusive. Each event gives the next state and
// what the shell must do elsewhere (clear the selection, close the zone…).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace lumaro::workspace {

// How long the map and the list take to swap.
inline constexpr std::int64_t CONTENT_TRANSITION_MS = 350;

enum class ContentView { Piano, List };
enum class ContentTransition { None, ToList, ToPiano };
enum class QueueSection { Coda, Avvisi };
enum class CatalogPanel { None, Repartos, Devices };
enum class DevicesLevel { Grid, Station, TagType };

struct ShellState {
  ContentView contentView = ContentView::Piano;
  ContentTransition transition = ContentTransition::None;
  bool queueOpen = false;
  QueueSection queueSection = QueueSection::Coda;
  CatalogPanel catalog = CatalogPanel::None;
  DevicesLevel devicesLevel = DevicesLevel::Grid;
  std::string devicesTagType;      // with DevicesLevel::TagType
  std::string tagImportTypeFilter;  // the device type of the next tag import
  bool logsOpen = false;
  bool zoneOpen = false;
  friend bool operator==(const ShellState&, const ShellState&) = default;
};

// What the rules read of the open store.
struct ShellContext {
  bool assignMode = false;
  bool queueEmpty = true;
  bool canPersist = true;
};

namespace shell {
struct SetContentView {
  ContentView view;
};
struct TransitionEnded {};
// "Devices" or "Reparto": opens the panel, or closes it when it is open.
struct ToggleCatalog {
  CatalogPanel panel;
};
// The queue button (no section: toggles at "coda"), or a request for a section.
struct OpenQueue {
  std::optional<QueueSection> section;
};
struct CloseQueue {};
struct CloseCatalog {};
struct ToggleLogs {};
struct ZoneOpened {};
struct ZoneClosed {};
struct SelectionChanged {
  bool empty;
};
struct QueueEmptied {};
// The queue panel's way to the Base Station.
struct ShowStation {};
}  // namespace shell

using ShellEvent = std::variant<shell::SetContentView, shell::TransitionEnded, shell::ToggleCatalog, shell::OpenQueue,
                                shell::CloseQueue, shell::CloseCatalog, shell::ToggleLogs, shell::ZoneOpened,
                                shell::ZoneClosed, shell::SelectionChanged, shell::QueueEmptied, shell::ShowStation>;

// What the shell does beside changing its state.
struct ShellEffects {
  bool clearSelection = false;
  bool closeZone = false;
  bool clearAllPendingPrices = false;  // the list's marks of typed prices, the prices kept
  bool startTransitionTimer = false;   // TransitionEnded after CONTENT_TRANSITION_MS
  bool clearStationAlert = false;
  friend bool operator==(const ShellEffects&, const ShellEffects&) = default;
};

struct ShellStep {
  ShellState state;
  ShellEffects effects;
};

ShellStep reduceShell(ShellState state, const ShellEvent& event, const ShellContext& context);

}  // namespace lumaro::workspace
