// Tag types and their displays: the profiles a store describes, the registry
// they fill, and the devices panel's groups and headings.
#include "core/workspace/display_profiles.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/workspace/device_types.h"

namespace lumaro::workspace {
namespace {

store::DeviceProfile profile(std::string type, double width, double height, std::string mode = "bwry") {
  store::DeviceProfile p;
  p.tagType = std::move(type);
  p.width = width;
  p.height = height;
  p.colorMode = std::move(mode);
  return p;
}

store::EslTag tagOfType(std::optional<std::string> type) {
  store::EslTag tag;
  tag.deviceType = type;
  return tag;
}

TEST(MapSnapshotProfile, OnlyUsableProfilesWithAKnownColourMode) {
  struct Case {
    store::DeviceProfile stored;
    std::optional<DisplayProfile> display;
  };
  // Size is checked before rounding: 0.2 is positive, rounds to 0 and is raised to 1, while 0
  // itself is refused. 10.4 by 20.6 becomes 10 by 21. The colour mode is trimmed and compared
  // without case, and an unknown one such as "rgb" falls back to BWRY instead of dropping the
  // profile.
  const Case cases[] = {
      {profile("ESL-35BWRY", 384, 184), DisplayProfile{"ESL-35BWRY", 384, 184, ColorMode::BWRY}},
      {profile(" X ", 10.4, 20.6, " bwr "), DisplayProfile{"X", 10, 21, ColorMode::BWR}},
      {profile("X", 10, 20, "BW"), DisplayProfile{"X", 10, 20, ColorMode::BW}},
      {profile("X", 10, 20, "rgb"), DisplayProfile{"X", 10, 20, ColorMode::BWRY}},
      {profile("X", 0.2, 20), DisplayProfile{"X", 1, 20, ColorMode::BWRY}},
      {profile("X", 0, 20), std::nullopt},
      {profile("X", 20, -1), std::nullopt},
      {profile("X", std::numeric_limits<double>::infinity(), 20), std::nullopt},
      {profile("  ", 10, 20), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(mapSnapshotProfile(c.stored), c.display) << c.stored.tagType;
}

TEST(DeviceProfileRegistry, RefilledByTheOpenStoreAndEmptiedByItsHolder) {
  DeviceProfileRegistry registry;
  // Both holders have the value 0; the registry tells them apart by address, so they must be two
  // separate objects.
  const int first = 0;
  const int second = 0;
  const std::vector<store::DeviceProfile> profiles{profile("A", 10, 10), profile("B", 0, 10), profile("C", 5, 5),
                                                   profile("A", 20, 20, "bw")};
  registry.registerSnapshotDeviceProfiles(profiles, &first);
  // B is dropped for its zero width. The second A replaces the values of the first but keeps its
  // place, so the order is still A, C.
  EXPECT_EQ(registry.types(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(*registry.find("A"), (DisplayProfile{"A", 20, 20, ColorMode::BW}));
  EXPECT_EQ(registry.find("B"), nullptr);

  // The next store fills it before the first one is gone: the first one's end leaves it.
  registry.registerSnapshotDeviceProfiles(std::vector<store::DeviceProfile>{profile("D", 1, 1)}, &second);
  // A release by a holder that is no longer the current one must change nothing, otherwise closing
  // the old store would empty the types of the new one.
  registry.release(&first);
  EXPECT_EQ(registry.types(), (std::vector<std::string>{"D"}));
  registry.release(&second);
  EXPECT_TRUE(registry.empty());
}

TEST(DisplayLookup, TheListThenTheRegistryThenTheBuiltIns) {
  DeviceProfileRegistry registry;
  const int holder = 0;
  // ESL-35BWRY is registered as 100 by 50, unlike the built-in 384 by 184, so the lookup shows
  // which source answered.
  registry.registerSnapshotDeviceProfiles(std::vector<store::DeviceProfile>{profile("ESL-35BWRY", 100, 50),
                                                                            profile("R", 7, 7)},
                                          &holder);
  // The first R has no width and is passed over, so the list answers with 8 by 8 and hides the
  // registry's 7 by 7.
  const std::vector<store::DeviceProfile> list{profile("R", 0, 7), profile("R", 8, 8), profile("L", 3, 3)};
  struct Case {
    const char* type;
    bool withList;
    std::optional<std::pair<std::int64_t, std::int64_t>> size;
  };
  const Case cases[] = {
      {"R", true, std::pair<std::int64_t, std::int64_t>{8, 8}},  // the first usable entry of the list
      {"R", false, std::pair<std::int64_t, std::int64_t>{7, 7}},
      {"L", true, std::pair<std::int64_t, std::int64_t>{3, 3}},
      {"L", false, std::nullopt},
      {"ESL-35BWRY", true, std::pair<std::int64_t, std::int64_t>{100, 50}},
      {"ESL-213BWRY", false, std::pair<std::int64_t, std::int64_t>{250, 128}},
      {" R ", false, std::nullopt},  // lookup takes the type as it is
      {"unknown", true, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto found = c.withList ? lookup(c.type, registry, list) : lookup(c.type, registry);
    // The assertion ends the test on a mismatch, so the size below is read only when both sides
    // have one.
    ASSERT_EQ(found.has_value(), c.size.has_value()) << c.type;
    if (found) EXPECT_EQ(std::pair(found->width, found->height), *c.size) << c.type;
  }
  const DeviceProfileRegistry empty;
  // Unlike the plain lookup, this one trims the type and falls back to the default display for a
  // blank one, here the 384 wide ESL-35BWRY.
  EXPECT_EQ(getEslDeviceProfile("  ", empty)->width, 384);
  EXPECT_EQ(getEslDeviceProfile(" ESL-213BWRY ", empty)->height, 128);
  EXPECT_EQ(getEslDeviceProfile(" R ", registry)->width, 7);
}

TEST(EnabledDeviceTypes, TheRegistrysTypesWithoutAList) {
  DeviceProfileRegistry registry;
  // With an empty registry the current type is the whole list, trimmed, and a blank one adds
  // nothing.
  EXPECT_EQ(getEnabledDeviceTypes(" X ", registry), (std::vector<std::string>{"X"}));
  EXPECT_TRUE(getEnabledDeviceTypes("", registry).empty());
  const int holder = 0;
  registry.registerSnapshotDeviceProfiles(std::vector<store::DeviceProfile>{profile("B", 1, 1), profile("A", 1, 1)},
                                          &holder);
  // The order of registration is kept, B before A. The current type is appended only when it is
  // not there yet, as with C.
  EXPECT_EQ(getEnabledDeviceTypes("A", registry), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(getEnabledDeviceTypes("C", registry), (std::vector<std::string>{"B", "A", "C"}));
}

TEST(DeviceGroups, ProfilesAndLabelsTogetherInTextOrder) {
  const std::vector<store::DeviceProfile> profiles{profile("ESL-35BWRY", 384, 184), profile("ESL-213BWRY", 250, 128)};
  const std::vector<store::EslTag> tags{tagOfType("X"), tagOfType(std::nullopt), tagOfType(" ESL-35BWRY "),
                                        tagOfType("X"), tagOfType("  ")};
  const DeviceProfileRegistry registry;
  // The absent, padded and blank types all count as ESL-35BWRY, which gives 3. X has no profile
  // and takes the default display's size. Text order puts ESL-213BWRY before ESL-35BWRY because
  // "2" sorts before "3"; a numeric order would swap them.
  EXPECT_EQ(listDeviceGroups(tags, profiles, registry),
            (std::vector<DeviceGroup>{{"ESL-213BWRY", 250, 128, 0}, {"ESL-35BWRY", 384, 184, 3}, {"X", 384, 184, 2}}));
  // Asking for a blank type counts the default one, so the result agrees with the group of 3
  // above.
  EXPECT_EQ(countTagsByType(tags, ""), 3);
  EXPECT_EQ(countTagsByType(tags, "X"), 2);
  EXPECT_EQ(countTagsByType(tags, "Y"), 0);
  EXPECT_TRUE(listDeviceGroups({}, {}, registry).empty());
}

TEST(DeviceTexts, ResolutionUnitsAndTheCodeHeader) {
  EXPECT_EQ(formatResolution(384, 184), "384x184");
  EXPECT_EQ(formatTagTypeSubtitle(250, 128, 3), "250x128 (3 tag)");
  EXPECT_EQ(formatTagTypeSubtitle(250, 128, 1), "250x128 (1 tag)");
  // The unit word is the same for one and for many, and the header below shows its count only when
  // it is above zero.
  EXPECT_EQ(formatUnitLabel(1), "1 unit");
  EXPECT_EQ(formatUnitLabel(0), "0 unit");
  EXPECT_EQ(formatUnitLabel(12), "12 unit");
  EXPECT_EQ(formatTagCodeHeader(0), "Tag code");
  EXPECT_EQ(formatTagCodeHeader(-3), "Tag code");
  EXPECT_EQ(formatTagCodeHeader(4), "Tag code (4)");
}

}  // namespace
}  // namespace lumaro::workspace
