/*
 * Checks when a store may be entered and how the map zoom follows a store being opened and closed.
 * followStoreSession is called at each state change with a memory it updates itself, and returns a
 * zoom to ease to, or nothing.
 */
#include "core/hub/hub_store_zoom.h"

#include <gtest/gtest.h>

#include "hub_fixtures.h"

namespace lumaro::hub {
namespace {

TEST(HubStoreZoom, OnlyAnActiveStoreIsEnteredAndOnlyWhileNoneIsOpenOrClosing) {
  const auto active = storeAt("a", 45, 9);
  EXPECT_TRUE(hubCanEnterStore(active, false, false));
  EXPECT_FALSE(hubCanEnterStore(storeAt("b", 45, 9, false), false, false));
  EXPECT_FALSE(hubCanEnterStore(active, true, false));
  EXPECT_FALSE(hubCanEnterStore(active, false, true));
}

struct Step {
  bool open;
  bool closing;
  double zoom;  // the map's zoom when the state changes
  // Empty means that the map must not move.
  std::optional<double> easeTo;
};

void expectSteps(std::initializer_list<Step> steps) {
  // One memory serves the whole sequence, so each step depends on those before it.
  HubStoreZoomMemory memory;
  int n = 0;
  for (const auto& step : steps) {
    const auto target = followStoreSession(memory, step.open, step.closing, step.zoom);
    // Stops here on a mismatch, so the next line never reads an empty expectation.
    ASSERT_EQ(target.has_value(), step.easeTo.has_value()) << "step " << n;
    if (target) EXPECT_DOUBLE_EQ(*target, *step.easeTo) << "step " << n;
    ++n;
  }
}

TEST(HubStoreZoom, StepsBackWhileAStoreIsOpenAndReturnsWhenItCloses) {
  expectSteps({{false, false, 6, std::nullopt},
               {true, false, 6, 5.55},
               {true, false, 5.55, std::nullopt},  // remembered once per opening
               {true, true, 5.55, 6},
               {true, true, 6, std::nullopt},  // eases back once
               {false, false, 6, std::nullopt},
               {true, false, 7, 6.55}});  // a new opening remembers anew
}

TEST(HubStoreZoom, NeverStepsBelowZoomOne) {
  // 1.2 − 0.45 would be 0.75, so 1 is used; closing still returns to the remembered 1.2.
  expectSteps({{true, false, 1.2, 1}, {true, true, 1, 1.2}});
}

TEST(HubStoreZoom, ClosingWithoutARememberedZoomDoesNothing) {
  expectSteps({{true, true, 6, std::nullopt}, {false, false, 6, std::nullopt}});
}

TEST(HubStoreZoom, ACloseCalledOffStepsBackOutAgain) {
  // Easing back clears the memory, so reopening remembers 6 again.
  expectSteps({{true, false, 6, 5.55}, {true, true, 5.55, 6}, {true, false, 6, 5.55}, {true, true, 5.55, 6}});
}

}  // namespace
}  // namespace lumaro::hub
