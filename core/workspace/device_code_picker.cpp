/*
 * Builds the rows of the device code menu and turns a pointer choice or a key into the next menu
 * state, keeping nothing between calls. The list that pickerEntries makes for a state must be the
 * one passed with that state to choosePickerEntry or pickerKey, since rows are chosen by index.
 * Each PickerStep carries the state to use next, and its chosenCode is set only when a code row
 * was chosen.
 */
#include "core/workspace/device_code_picker.h"

#include <algorithm>

#include "core/store/design_templates.h"
#include "core/store/price.h"
#include "core/workspace/device_types.h"
#include "core/workspace/esl_tags.h"

namespace lumaro::workspace {

std::vector<std::string> pickerDeviceTypes(const DeviceProfileRegistry& registry,
                                           std::span<const store::EslTag> tags) {
  auto types = getEnabledDeviceTypes("", registry);
  for (const auto& tag : tags) {
    // A label is listed under its normalised type because unusedTagsOfType matches on that form; a
    // raw type could add a second row for the same codes.
    auto type = store::normalizeTagType(tag.deviceType ? std::string_view(*tag.deviceType) : std::string_view());
    if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(std::move(type));
  }
  return types;
}

std::vector<PickerEntry> pickerEntries(const PickerState& state, std::span<const std::string> types,
                                       std::span<const store::EslTag> tags, std::string_view productId) {
  std::vector<PickerEntry> entries;
  if (state.level == PickerLevel::Types) {
    for (const auto& type : types) entries.push_back({PickerEntry::Kind::Type, type});
    return entries;
  }
  // Back is index 0 and the codes start at 1, so the menu can be left even when the type has no
  // free code.
  entries.push_back({PickerEntry::Kind::Back, state.type});
  for (const auto& tag : unusedTagsOfType(tags, state.type, productId)) {
    // The code can be dereferenced untested: unusedTagsOfType drops labels whose code is absent or
    // blank.
    entries.push_back({PickerEntry::Kind::Code, std::string(store::trimWhitespace(*tag.eslCode))});
  }
  return entries;
}

PickerState openPicker() { return {true, PickerLevel::Types, {}, 0}; }

PickerStep choosePickerEntry(PickerState state, std::span<const PickerEntry> entries, int index) {
  // The range check also covers Enter on an empty list, where highlight 0 is not below size 0.
  if (!state.open || index < 0 || index >= static_cast<int>(entries.size())) return {std::move(state), std::nullopt};
  const auto& entry = entries[static_cast<std::size_t>(index)];
  switch (entry.kind) {
    case PickerEntry::Kind::Type:
      return {{true, PickerLevel::Codes, entry.label, 0}, std::nullopt};
    case PickerEntry::Kind::Back:
      return {{true, PickerLevel::Types, {}, 0}, std::nullopt};
    case PickerEntry::Kind::Code:
      return {{}, entry.label};
  }
  return {std::move(state), std::nullopt};
}

PickerStep pickerKey(PickerState state, PickerKey key, std::span<const PickerEntry> entries) {
  const int last = static_cast<int>(entries.size()) - 1;
  switch (key) {
    case PickerKey::Down:
      if (!state.open) return {openPicker(), std::nullopt};
      // Stops at the ends without wrapping: with three entries, Down on 2 gives min(3, 2) = 2. An
      // empty list makes last -1, and the outer max brings the highlight back to 0.
      state.highlight = std::max(0, std::min(state.highlight + 1, last));
      return {std::move(state), std::nullopt};
    case PickerKey::Up:
      if (state.open) state.highlight = std::max(0, state.highlight - 1);
      return {std::move(state), std::nullopt};
    case PickerKey::Enter: {
      const int highlight = state.highlight;
      return choosePickerEntry(std::move(state), entries, highlight);
    }
    case PickerKey::Escape:
      if (state.open && state.level == PickerLevel::Codes) return {{true, PickerLevel::Types, {}, 0}, std::nullopt};
      return {{}, std::nullopt};
  }
  return {std::move(state), std::nullopt};
}

}  // namespace lumaro::workspace
