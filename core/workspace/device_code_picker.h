// The device code picker of a product row: a read-only field with a
// two-level menu (device types, then the free codes of the chosen type),
// driven by the pointer and by Down, Up, Enter and Escape.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/snapshot.h"
#include "core/workspace/display_profiles.h"

namespace lumaro::workspace {

inline constexpr std::string_view PICKER_NO_FREE_TAG = "Nessun tag libero";

// The enabled types (the registry's), then every other normalised type found
// among the labels, in order of first appearance.
std::vector<std::string> pickerDeviceTypes(const DeviceProfileRegistry& registry,
                                           std::span<const store::EslTag> tags);

enum class PickerLevel { Types, Codes };
enum class PickerKey { Down, Up, Enter, Escape };

struct PickerState {
  bool open = false;
  PickerLevel level = PickerLevel::Types;
  std::string type;  // the type whose codes are listed
  int highlight = 0;
  friend bool operator==(const PickerState&, const PickerState&) = default;
};

struct PickerEntry {
  enum class Kind { Type, Back, Code };
  Kind kind = Kind::Type;
  std::string label;
  friend bool operator==(const PickerEntry&, const PickerEntry&) = default;
};

// The entries of the state's level: the types; or a back entry showing the
// type, then the codes of `unusedTagsOfType` (none: the view reads "Nessun tag libero").
std::vector<PickerEntry> pickerEntries(const PickerState& state, std::span<const std::string> types,
                                       std::span<const store::EslTag> tags, std::string_view productId);

struct PickerStep {
  PickerState state;
  std::optional<std::string> chosenCode;  // a code was chosen: the menu closed
  friend bool operator==(const PickerStep&, const PickerStep&) = default;
};

PickerState openPicker();
// A type opens its codes, the back entry returns to the types, a code closes
// the menu with it; the highlight goes back to the first entry on every change of level.
PickerStep choosePickerEntry(PickerState state, std::span<const PickerEntry> entries, int index);
// Down opens the menu or moves the highlight, Up moves it, Enter chooses the
// highlighted entry, Escape goes back from the codes or closes the menu.
PickerStep pickerKey(PickerState state, PickerKey key, std::span<const PickerEntry> entries);

}  // namespace lumaro::workspace
