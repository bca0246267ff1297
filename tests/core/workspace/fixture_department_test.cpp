/*
 * Checks the form that gives a fixture its department, from typing to the changed plan. Typed text
 * is matched to a department and moves the icon along until the user picks one; saving then finds
 * that department or asks for a new one, and the fixture takes its label, icon, kind and side. An
 * icon that differs from the department's is handed back separately, so that the department can be
 * updated as well. The functions return new values and leave their input as it was. The last test
 * covers the device types offered from a store's profiles.
 */
#include "core/workspace/fixture_department.h"

#include <gtest/gtest.h>

#include "core/workspace/device_types.h"

namespace lumaro::workspace {
namespace {

using lumaro::store::Reparto;

// Frutta has a padded label and an icon, Pane a blank icon. The tests address them by position, so
// the order matters.
std::vector<Reparto> repartos() {
  Reparto frutta;
  frutta.id = std::string("rep-frutta");
  frutta.label = std::string(" Frutta ");
  frutta.icon = std::string("🍎");
  Reparto pane;
  pane.id = std::string("rep-pane");
  pane.label = std::string("Pane");
  pane.icon = std::string(" ");
  return {frutta, pane};
}

TEST(FixtureDepartmentForm, TypingMatchesByIdOrLabel) {
  const auto list = repartos();
  struct Case {
    const char* typed;
    FixtureDepartmentForm before;
    FixtureDepartmentForm after;
  };
  // The flag after the icon tells whether the icon still follows the department; the last two
  // texts are the fixture's kind and side.
  const FixtureDepartmentForm automatic{"", "📍", true, "", ""};
  const FixtureDepartmentForm manual{"", "⭐", false, "", ""};
  // Id and label both match, without regard to case or outer spaces. Text that matches nothing
  // gets the box and an empty text the pin, but only while the icon follows: the chosen star
  // survives "Surgelati".
  const Case cases[] = {
      {"rep-frutta", automatic, {"rep-frutta", "🍎", true, "", ""}},
      {"FRUTTA ", automatic, {"rep-frutta", "🍎", true, "", ""}},
      {"frutta", manual, {"rep-frutta", "🍎", true, "", ""}},  // a match makes the icon follow again
      {"pane", automatic, {"rep-pane", "📍", true, "", ""}},   // a department without icon
      {"Surgelati", automatic, {"Surgelati", "📦", true, "", ""}},
      {"Surgelati", manual, {"Surgelati", "⭐", false, "", ""}},
      {"", {"x", "📦", true, "", ""}, {"", "📍", true, "", ""}},
      {"Surg", {"x", "", false, "", ""}, {"Surg", "📦", true, "", ""}},  // an empty icon follows
  };
  for (const auto& c : cases) EXPECT_EQ(typeDepartment(c.before, c.typed, list), c.after) << c.typed;
  EXPECT_EQ(chooseIcon(automatic, "🥖"), (FixtureDepartmentForm{"", "🥖", false, "", ""}));
}

TEST(FixtureDepartmentForm, SavingFindsOrCreatesTheDepartment) {
  const auto list = repartos();
  const auto found = departmentToSave({" frutta ", "📦", true, "", ""}, list);
  ASSERT_NE(found.existing, nullptr);
  EXPECT_EQ(*found.existing->id, "rep-frutta");
  EXPECT_EQ(found.createLabel, std::nullopt);

  const auto created = departmentToSave({" Surgelati ", "📦", true, "", ""}, list);
  EXPECT_EQ(created.existing, nullptr);
  EXPECT_EQ(created.createLabel, "Surgelati");
  EXPECT_EQ(created.createIcon, "📦");
  EXPECT_EQ(departmentToSave({"Surgelati", "❄️", false, "", ""}, list).createIcon, "❄️");

  // Blank text means no department: nothing is found and nothing is to be created.
  const auto none = departmentToSave({"  ", "📍", true, "", ""}, list);
  EXPECT_EQ(none.existing, nullptr);
  EXPECT_EQ(none.createLabel, std::nullopt);
}

TEST(FixtureDepartmentForm, TheFixtureTakesDepartmentLabelIconKindAndSide) {
  const auto list = repartos();
  plan::Gondola fixture;
  fixture.id = "g-7";
  fixture.label = "Old";
  fixture.fixture = "scaffale";

  // The label is trimmed on its way to the fixture. The icon equals the department's, so there is
  // no update for the department.
  const auto followed = assignFixture(fixture, {"rep-frutta", "🍎", true, "frigo2", "invert"}, &list[0]);
  EXPECT_EQ(followed.fixture.repartoId, "rep-frutta");
  EXPECT_EQ(followed.fixture.label, "Frutta");
  EXPECT_EQ(followed.fixture.icon, "🍎");
  EXPECT_EQ(followed.fixture.fixture, "frigo2");
  EXPECT_EQ(followed.fixture.side, "invert");
  EXPECT_EQ(followed.iconUpdate, std::nullopt);

  // An empty kind leaves the fixture's own "scaffale" in place.
  const auto picked = assignFixture(fixture, {"rep-frutta", "🍐", false, "", ""}, &list[0]);
  EXPECT_EQ(picked.fixture.icon, "🍐");
  EXPECT_EQ(picked.iconUpdate, "🍐");  // the department (and its other fixtures) take it first
  EXPECT_EQ(picked.fixture.fixture, "scaffale");

  // Pane has no icon of its own, so the form's pin goes to the department too, although the user
  // did not pick it.
  const auto iconless = assignFixture(fixture, {"rep-pane", "📍", true, "", ""}, &list[1]);
  EXPECT_EQ(iconless.fixture.icon, "📍");
  EXPECT_EQ(iconless.iconUpdate, "📍");

  // Without a department the old label is not kept: the fixture's id takes its place.
  const auto unassigned = assignFixture(fixture, {"", "📍", true, "", ""}, nullptr);
  EXPECT_EQ(unassigned.fixture.repartoId, "");
  EXPECT_EQ(unassigned.fixture.label, "g-7");
  EXPECT_EQ(unassigned.iconUpdate, std::nullopt);

  plan::StorePlan plan;
  plan.gondolas = {fixture, plan::Gondola{}};
  plan.gondolas[1].id = "g-8";
  // The fixture is replaced by its id in a new plan; g-8 must come through unchanged.
  const auto next = withFixture(plan, followed.fixture);
  EXPECT_EQ(next.gondolas[0], followed.fixture);
  EXPECT_EQ(next.gondolas[1], plan.gondolas[1]);
}

TEST(EnabledDeviceTypes, StoreProfilesThenTheCurrentType) {
  std::vector<lumaro::store::DeviceProfile> profiles(3);
  profiles[0].tagType = " ESL-213BWRY ";
  profiles[1].tagType = "ESL-35BWRY";
  profiles[2].tagType = "ESL-213BWRY";
  // Types are trimmed before repeats are dropped, so the first and third profile give one entry.
  EXPECT_EQ(getEnabledDeviceTypes("", profiles), (std::vector<std::string>{"ESL-213BWRY", "ESL-35BWRY"}));
  EXPECT_EQ(getEnabledDeviceTypes(" X1 ", profiles), (std::vector<std::string>{"ESL-213BWRY", "ESL-35BWRY", "X1"}));
  EXPECT_EQ(getEnabledDeviceTypes("ESL-35BWRY", profiles).size(), 2U);
  const std::span<const lumaro::store::DeviceProfile> none;
  EXPECT_EQ(getEnabledDeviceTypes("X1", none), (std::vector<std::string>{"X1"}));
  EXPECT_TRUE(getEnabledDeviceTypes("  ", none).empty());
}

}  // namespace
}  // namespace lumaro::workspace
