// The device code picker's two levels and its keys.
#include "core/workspace/device_code_picker.h"

#include <gtest/gtest.h>

namespace lumaro::workspace {
namespace {

using Kind = PickerEntry::Kind;

// The id is built from the code, so labels stay distinct as long as their codes are. An absent
// type or product is stored as absent, which the tests need to tell "no value" from a blank one.
store::EslTag tag(std::string code, std::optional<std::string> type, std::optional<std::string> productId = {}) {
  store::EslTag t;
  t.id = "t-" + code;
  t.eslCode = code;
  t.deviceType = type;
  t.productId = productId;
  return t;
}

// Each label covers one rule: "10" has no type and counts as ESL-35BWRY, "5" is bound to another
// product, "9" is bound to p, and " X " must be trimmed to join "7" under X. The codes are out of
// order on purpose, so a list that comes out sorted was sorted by the picker.
const std::vector<store::EslTag> TAGS{tag("10", std::nullopt), tag("2", "ESL-35BWRY"), tag("7", "X"),
                                      tag("5", "ESL-35BWRY", "other"), tag("9", "Y", "p"), tag("1", " X ")};

DeviceProfileRegistry registryOf(std::vector<std::string> types) {
  std::vector<store::DeviceProfile> profiles;
  for (auto& type : types) {
    store::DeviceProfile p;
    p.tagType = std::move(type);
    profiles.push_back(p);
  }
  DeviceProfileRegistry registry;
  // The holder is identified by its address, so it is static: the address stays valid after the
  // registry has been returned.
  static const int holder = 0;
  registry.registerSnapshotDeviceProfiles(profiles, &holder);
  return registry;
}

TEST(PickerDeviceTypes, EnabledThenFoundOnLabels) {
  // The registry's types come first in their own order, then the label types it lacks. X is on two
  // labels but is not repeated.
  EXPECT_EQ(pickerDeviceTypes(registryOf({"ESL-213BWRY", "X"}), TAGS),
            (std::vector<std::string>{"ESL-213BWRY", "X", "ESL-35BWRY", "Y"}));
  EXPECT_EQ(pickerDeviceTypes(DeviceProfileRegistry{}, TAGS), (std::vector<std::string>{"ESL-35BWRY", "X", "Y"}));
  EXPECT_TRUE(pickerDeviceTypes(DeviceProfileRegistry{}, {}).empty());
}

TEST(PickerEntries, TypesOrTheBackEntryAndTheFreeCodes) {
  const std::vector<std::string> types{"ESL-35BWRY", "X", "Y"};
  EXPECT_EQ(pickerEntries(openPicker(), types, TAGS, "p"),
            (std::vector<PickerEntry>{{Kind::Type, "ESL-35BWRY"}, {Kind::Type, "X"}, {Kind::Type, "Y"}}));
  const PickerState codes{true, PickerLevel::Codes, "ESL-35BWRY", 0};
  // "5" is missing because another product has it, and 2 comes before 10 because codes are
  // compared as numbers.
  EXPECT_EQ(pickerEntries(codes, types, TAGS, "p"),
            (std::vector<PickerEntry>{{Kind::Back, "ESL-35BWRY"}, {Kind::Code, "2"}, {Kind::Code, "10"}}));
  const PickerState mine{true, PickerLevel::Codes, "Y", 0};
  // Code 9 is bound to p, so p still sees it; for q only the back entry is left.
  EXPECT_EQ(pickerEntries(mine, types, TAGS, "p"), (std::vector<PickerEntry>{{Kind::Back, "Y"}, {Kind::Code, "9"}}));
  EXPECT_EQ(pickerEntries(mine, types, TAGS, "q"), (std::vector<PickerEntry>{{Kind::Back, "Y"}}));
  EXPECT_EQ(PICKER_NO_FREE_TAG, "Nessun tag libero");
}

TEST(PickerKeys, DownUpEnterEscapeThroughBothLevels) {
  const std::vector<std::string> types{"ESL-35BWRY", "X"};
  PickerState state;
  // The entries are computed again at each key press because they depend on the level that the
  // previous key left.
  const auto entries = [&] { return pickerEntries(state, types, TAGS, "p"); };
  const auto press = [&](PickerKey key) {
    auto step = pickerKey(state, key, entries());
    state = step.state;
    return step.chosenCode;
  };
  EXPECT_EQ(press(PickerKey::Up), std::nullopt);
  EXPECT_FALSE(state.open);
  press(PickerKey::Down);  // opens on the first entry
  EXPECT_EQ(state, (PickerState{true, PickerLevel::Types, "", 0}));
  press(PickerKey::Down);
  press(PickerKey::Down);  // stays on the last
  EXPECT_EQ(state.highlight, 1);
  press(PickerKey::Up);
  press(PickerKey::Up);  // stays on the first
  EXPECT_EQ(state.highlight, 0);
  press(PickerKey::Down);
  press(PickerKey::Enter);  // X's codes: back, 1, 7
  EXPECT_EQ(state, (PickerState{true, PickerLevel::Codes, "X", 0}));
  press(PickerKey::Escape);  // back to the types
  EXPECT_EQ(state, (PickerState{true, PickerLevel::Types, "", 0}));
  // Going back put the highlight on 0 again, so X needs another Down before Enter.
  press(PickerKey::Down);
  press(PickerKey::Enter);
  press(PickerKey::Enter);  // the back entry
  EXPECT_EQ(state.level, PickerLevel::Types);
  press(PickerKey::Down);
  press(PickerKey::Enter);
  press(PickerKey::Down);
  press(PickerKey::Down);
  // The entries are back, 1 and 7, so two Downs from the back entry reach index 2.
  EXPECT_EQ(press(PickerKey::Enter), "7");
  EXPECT_FALSE(state.open);
  press(PickerKey::Down);
  press(PickerKey::Escape);  // closes from the types
  EXPECT_FALSE(state.open);
}

TEST(PickerChoose, ByPointerAndOutOfRange) {
  const std::vector<PickerEntry> entries{{Kind::Back, "X"}, {Kind::Code, "1"}};
  const PickerState codes{true, PickerLevel::Codes, "X", 1};
  EXPECT_EQ(choosePickerEntry(codes, entries, 1), (PickerStep{{}, "1"}));
  EXPECT_EQ(choosePickerEntry(codes, entries, 0), (PickerStep{{true, PickerLevel::Types, "", 0}, std::nullopt}));
  EXPECT_EQ(choosePickerEntry(codes, entries, 5), (PickerStep{codes, std::nullopt}));
  // A closed picker ignores a choice even when the index is valid.
  EXPECT_EQ(choosePickerEntry(PickerState{}, entries, 1), (PickerStep{PickerState{}, std::nullopt}));
  // Enter on an empty level does nothing.
  EXPECT_EQ(pickerKey(codes, PickerKey::Enter, {}), (PickerStep{codes, std::nullopt}));
}

}  // namespace
}  // namespace lumaro::workspace
