// The map item as a user meets it: where the camera goes after the first
// fit, the wheel, a drag and a double click; clusters splitting as the zoom
// grows; the click rules, the card's timing and the store's zoom-out.
#include "app/hub/hub_map.h"

#include <gtest/gtest.h>
#include <QTest>

#include "core/hub/hub_map_style.h"
#include "core/hub/hub_markers.h"
#include "tests/app/hub/fake_account.h"
#include "tests/app/hub/quick_harness.h"
#include "tests/app/support/wait_until.h"

namespace lumaro::testing {
namespace {

using app::hub::HubMap;
using app::hub::HubMarkerModel;

// Milano and a store 20 km south of it (0.18° of latitude).
const app::hub::HubStores TWO_NEAR_STORES{{storeAt("a", "Duomo", 45.46, 9.19), storeAt("b", "Sud", 45.28, 9.19)}};

// With reduced motion, the default here, zooms and cluster clicks take effect at once and can be
// checked on the next line. Opening or closing a store is still animated, and tests have to wait
// for it.
class HubMapTest : public ::testing::Test {
 protected:
  // Builds a fresh window of 1280 by 800 and returns once the map has loaded and come to rest.
  // Without that wait the first fit could still change the camera under a test's feet.
  void show(const app::hub::HubStores& stores, bool reducedMotion = true) {
    harness = std::make_unique<QuickHarness>(
        "HubMap { objectName: \"map\"; anchors.fill: parent; stores: window.stores; reducedMotion: " +
            QString(reducedMotion ? "true" : "false") + " }",
        QSize(1280, 800), QVariantMap{{"stores", QVariant::fromValue(stores)}}, "required property var stores");
    map = harness->item<HubMap>("map");
    ASSERT_TRUE(waitUntil([&] { return map->loaded() && !map->moving(); }));
  }

  // The place under a window pixel for the current camera. Reading the same pixel before and after
  // a gesture shows whether the map kept that place under the pointer.
  lumaro::hub::LngLat placeAt(QPointF point) const {
    return lumaro::hub::screenToLngLat(map->camera(), map->viewport(), {point.x(), point.y()});
  }

  // An angle of 120 is one wheel notch and changes the zoom by half a level; 240 gives a whole
  // one. sendEvent delivers synchronously, so the map has handled the wheel when this returns.
  void wheel(QPointF at, int angle) {
    QWheelEvent event(at, harness->window()->mapToGlobal(at), {}, {0, angle}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(harness->window(), &event);
  }

  // Names in the model's row order, which the comparisons rely on. A cluster reads "2 negozi", a
  // single store "Apri" and its name.
  QStringList markerNames() const {
    QStringList names;
    const auto* model = map->markers();
    for (int row = 0; row < model->rowCount(); ++row)
      names << model->data(model->index(row, 0), HubMarkerModel::AccessibleNameRole).toString();
    return names;
  }

  // For a cluster the id is made of its stores' ids joined by a plus sign, such as "a+b".
  QString markerId(int row) const {
    return map->markers()->data(map->markers()->index(row, 0), HubMarkerModel::ClusterIdRole).toString();
  }

  std::unique_ptr<QuickHarness> harness;
  // Points into the scene held by harness, so it has to be fetched again whenever show() replaces
  // the harness.
  HubMap* map = nullptr;
};

// ---- camera ----------------------------------------------------------------------------------

TEST_F(HubMapTest, StartsWithItalyFittedInsideThePaddingThatKeepsTheStatisticsClear) {
  show({});
  const auto expected = lumaro::hub::cameraForBounds(lumaro::hub::ITALY_BOUNDS, map->viewport());
  EXPECT_NEAR(map->zoom(), expected.zoom, 1e-6);
  EXPECT_NEAR(map->centerLng(), expected.center.lng, 1e-6);
  EXPECT_NEAR(map->centerLat(), expected.center.lat, 1e-6);
  // The whole country lies left of the panel's 560 pixels.
  const auto east = lumaro::hub::lngLatToScreen(map->camera(), map->viewport(), lumaro::hub::ITALY_BOUNDS.northEast);
  // 1280 - 560 leaves 720 pixels for the country; the half pixel allows for rounding.
  EXPECT_LE(east.x, 1280 - 560 + 0.5);
  EXPECT_FALSE(lumaro::hub::hubProvincesVisible(map->zoom()));
}

TEST_F(HubMapTest, ExpandingAClusterEasesOntoItsStoresOverItsDuration) {
  // Motion must be on here: with reduced motion the camera would jump and there would be no
  // intermediate zoom to observe.
  show(TWO_NEAR_STORES, /*reducedMotion=*/false);
  const auto* cluster = static_cast<HubMarkerModel*>(map->markers())->find("a+b");
  ASSERT_NE(cluster, nullptr);
  const auto start = map->zoom();
  // Computed before the click, while the cluster still exists; once the zoom grows its stores
  // split into markers of their own.
  const auto target = lumaro::hub::hubClusterExpansionCamera(*cluster, map->viewport());
  map->activateMarker("a+b");
  EXPECT_TRUE(map->moving());
  // A third of the way through, the zoom must lie strictly between start and target. A jump would
  // already be at the target, and a stalled animation still at the start.
  spinFor(std::chrono::milliseconds(lumaro::hub::HUB_CLUSTER_FIT_MS / 3));
  EXPECT_GT(map->zoom(), start);
  EXPECT_LT(map->zoom(), target.zoom);
  ASSERT_TRUE(waitUntil([&] { return !map->moving(); }, std::chrono::seconds(3)));
  EXPECT_NEAR(map->zoom(), target.zoom, 1e-9);
  EXPECT_NEAR(map->centerLat(), target.center.lat, 1e-9);
}

TEST_F(HubMapTest, TheWheelZoomsAboutThePointerAndKeepsThePlaceUnderIt) {
  show({});
  const QPointF pointer(400, 300);
  const auto place = placeAt(pointer);
  const auto zoom = map->zoom();
  wheel(pointer, 240);
  EXPECT_NEAR(map->zoom(), zoom + 1, 1e-9);
  EXPECT_NEAR(placeAt(pointer).lng, place.lng, 1e-6);
  EXPECT_NEAR(placeAt(pointer).lat, place.lat, 1e-6);
  wheel(pointer, -120);
  // One level in and half a level out leaves +0.5 over the starting zoom. The place is measured
  // against the first reading, so drift from the two steps would add up and show.
  EXPECT_NEAR(map->zoom(), zoom + 0.5, 1e-9);
  EXPECT_NEAR(placeAt(pointer).lng, place.lng, 1e-6);
}

TEST_F(HubMapTest, ZoomStaysBetweenOneAndEleven) {
  show({});
  // 40 notches of half a level make 20 levels, more than the whole range, so the limit is certain
  // to be reached. The 60 notches back do the same for the other end.
  for (int i = 0; i < 40; ++i) wheel({400, 300}, 120);
  EXPECT_DOUBLE_EQ(map->zoom(), lumaro::hub::HUB_MAP_MAX_ZOOM);
  for (int i = 0; i < 60; ++i) wheel({400, 300}, -120);
  // Zooming out stops where the window would show more than the panning box
  // (at this width, about the zoom that fits Italy beside the statistics).
  EXPECT_GE(map->zoom(), lumaro::hub::HUB_MAP_MIN_ZOOM);
  const auto topLeft = placeAt({0, 0});
  const auto bottomRight = placeAt({1280, 800});
  // The view's full width in degrees equals that of the panning box, so here it is the box that
  // stops the zoom and not the minimum itself.
  EXPECT_NEAR(bottomRight.lng - topLeft.lng,
              lumaro::hub::HUB_MAP_MAX_BOUNDS.northEast.lng - lumaro::hub::HUB_MAP_MAX_BOUNDS.southWest.lng, 1e-6);
}

TEST_F(HubMapTest, ADragMovesTheMapWithThePointer) {
  show({});
  wheel({400, 300}, 480);  // closer in, so the bounds leave room to pan
  const QPoint from(300, 300), to(420, 380);
  const auto grabbed = placeAt(from);
  QTest::mousePress(harness->window(), Qt::LeftButton, {}, from);
  // Four moves of 30 by 20 pixels, as a real drag arrives in steps. The place first grabbed must
  // end under the release point, so no part of the path may be lost.
  for (int step = 1; step <= 4; ++step) QTest::mouseMove(harness->window(), from + (to - from) * step / 4);
  QTest::mouseRelease(harness->window(), Qt::LeftButton, {}, to);
  EXPECT_NEAR(placeAt(to).lng, grabbed.lng, 1e-6);
  EXPECT_NEAR(placeAt(to).lat, grabbed.lat, 1e-6);
}

TEST_F(HubMapTest, ADragCannotLeaveThePanningBox) {
  show({});
  QTest::mousePress(harness->window(), Qt::LeftButton, {}, {100, 100});
  // The pointer ends at 3100, 3100, far beyond the window. Dragging right and down uncovers the
  // west and the north, which is why the top left corner is the one checked against the box.
  for (int step = 1; step <= 10; ++step)
    QTest::mouseMove(harness->window(), QPoint(100 + step * 300, 100 + step * 300));
  QTest::mouseRelease(harness->window(), Qt::LeftButton, {}, {3100, 3100});
  const auto corner = placeAt({0, 0});
  EXPECT_GE(corner.lng, lumaro::hub::HUB_MAP_MAX_BOUNDS.southWest.lng - 1e-6);
  EXPECT_LE(corner.lat, lumaro::hub::HUB_MAP_MAX_BOUNDS.northEast.lat + 1e-6);
}

TEST_F(HubMapTest, ADoubleClickZoomsInOneLevelAtThePointer) {
  show({});
  const QPoint at(500, 420);
  const auto place = placeAt(at);
  const auto zoom = map->zoom();
  // Sent as a whole double click, and the zoom is read straight after it: the map answers without
  // an animation under reduced motion.
  QTest::mouseDClick(harness->window(), Qt::LeftButton, {}, at);
  EXPECT_NEAR(map->zoom(), zoom + 1, 1e-9);
  EXPECT_NEAR(placeAt(at).lng, place.lng, 1e-6);
}

TEST_F(HubMapTest, SpreadingTwoFingersApartZoomsInAboutTheirMiddle) {
  show({});
  // Static, so the device is registered once and stays valid for as long as the test program runs.
  static auto* touchscreen = QTest::createTouchDevice();
  const QPoint middle(400, 400);
  const auto place = placeAt(middle);
  const auto zoom = map->zoom();
  // Each touchEvent chain is sent when its temporary is destroyed at the end of the statement.
  // Both fingers therefore have to be in one chain to arrive as a single event.
  QTest::touchEvent(harness->window(), touchscreen)
      .press(0, middle - QPoint(50, 0))
      .press(1, middle + QPoint(50, 0));
  // The fingers go from 100 to 150 and then 200 pixels apart. The steps add log2(1.5) and
  // log2(200/150), together log2(2) = 1 level. Both move by the same amount, so the middle stays
  // at 400, 400.
  QTest::touchEvent(harness->window(), touchscreen)
      .move(0, middle - QPoint(75, 0))
      .move(1, middle + QPoint(75, 0));
  QTest::touchEvent(harness->window(), touchscreen)
      .move(0, middle - QPoint(100, 0))
      .move(1, middle + QPoint(100, 0));
  QTest::touchEvent(harness->window(), touchscreen)
      .release(0, middle - QPoint(100, 0))
      .release(1, middle + QPoint(100, 0));
  EXPECT_NEAR(map->zoom(), zoom + 1, 1e-9);  // twice the distance, one level
  EXPECT_NEAR(placeAt(middle).lng, place.lng, 1e-6);
  EXPECT_NEAR(placeAt(middle).lat, place.lat, 1e-6);
}

// ---- markers ---------------------------------------------------------------------------------

TEST_F(HubMapTest, NearStoresShareAMarkerThatSplitsAsTheWheelZoomsIn) {
  show(TWO_NEAR_STORES);
  // A precondition: if the fitted view already started closer in, the split below would prove
  // nothing.
  ASSERT_LT(map->zoom(), 8);
  EXPECT_EQ(markerNames(), QStringList{"2 negozi"});
  while (map->zoom() < 9) wheel({300, 300}, 120);
  EXPECT_EQ(markerNames(), (QStringList{"Apri Duomo", "Apri Sud"}));
}

TEST_F(HubMapTest, ClickingAClusterZoomsOntoItsStoresUntilTheySplit) {
  show(TWO_NEAR_STORES);
  const auto* cluster = static_cast<HubMarkerModel*>(map->markers())->find("a+b");
  ASSERT_NE(cluster, nullptr);
  const auto expected = lumaro::hub::hubClusterExpansionCamera(*cluster, map->viewport());
  // The marker is addressed through its row this time, as a delegate would, and must be the same
  // cluster that find() returned above.
  map->activateMarker(markerId(0));
  EXPECT_NEAR(map->zoom(), expected.zoom, 1e-9);
  EXPECT_GT(map->zoom(), 8.2);
  EXPECT_EQ(markerNames(), (QStringList{"Apri Duomo", "Apri Sud"}));
  // A cluster that can split takes the zoom and not the card; the card is for stores that zooming
  // cannot part.
  EXPECT_FALSE(map->cardOpen());
}

TEST_F(HubMapTest, ClickingASingleStoreAsksToEnterItAndAClusterThatCannotSplitOpensItsCard) {
  // "y" and "z" have identical coordinates, so no zoom level separates them, while "x" is far
  // enough away to keep its own marker.
  show({{storeAt("x", "Uno", 44.0, 11.0), storeAt("y", "Due", 45.0, 8.0), storeAt("z", "Tre", 45.0, 8.0)}});
  QStringList entered;
  QObject::connect(map, &HubMap::enterStoreRequested, [&](const QString& id) { entered << id; });
  ASSERT_EQ(markerNames(), (QStringList{"Apri Uno", "2 negozi"}));
  map->activateMarker("x");
  EXPECT_EQ(entered, QStringList{"x"});

  const auto zoom = map->zoom();
  map->activateMarker("y+z");
  // Compared exactly: the click must not move the camera at all, since a move would also close the
  // card.
  EXPECT_EQ(map->zoom(), zoom);
  ASSERT_TRUE(map->cardOpen());
  const auto& rows = map->cardStores()->rows();
  // Rows follow the order of the stores given to show(): Due first, then Tre.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].addressLine, "Via Due 1");
  EXPECT_EQ(rows[0].cityLine, "Milano");
  EXPECT_TRUE(rows[0].enterable);
  EXPECT_EQ(rows[1].settingsName, "Impostazioni Tre");
  // What the card's delegates read, by role.
  auto* model = map->cardStores();
  // Looks the role up by its name, the way QML does, so renaming a role breaks this test and not
  // just the card on screen.
  EXPECT_EQ(model->data(model->index(1), model->roleNames().key("storeId")), "z");
  EXPECT_EQ(model->data(model->index(0), model->roleNames().key("cityLine")), "Milano");
  // Choosing a row emits the same signal as clicking a single marker, so the id is appended after
  // "x".
  map->chooseStore("z");
  EXPECT_EQ(entered, (QStringList{"x", "z"}));
}

TEST_F(HubMapTest, TheCardClosesAfterThePointerLeavesUnlessItComesBack) {
  show({{storeAt("y", "Due", 45.0, 8.0), storeAt("z", "Tre", 45.0, 8.0)}});
  map->hoverMarker("y+z", true);
  ASSERT_TRUE(map->cardOpen());
  // Leaving the marker only starts the closing delay. Reaching the card must cancel it, and
  // waiting twice the delay shows that no timer is left running.
  map->hoverMarker("y+z", false);
  map->hoverCard(true);  // the pointer reached the card in time
  spinFor(std::chrono::milliseconds(lumaro::hub::HUB_CARD_CLOSE_DELAY_MS * 2));
  EXPECT_TRUE(map->cardOpen());

  map->hoverCard(false);
  // Still open right after the pointer leaves, which shows the close is delayed here as well; the
  // next line then waits for it to happen.
  EXPECT_TRUE(map->cardOpen());
  EXPECT_TRUE(waitUntil([&] { return !map->cardOpen(); }, std::chrono::milliseconds(1000)));
}

TEST_F(HubMapTest, AnyMoveOfTheMapClosesTheCard) {
  show({{storeAt("y", "Due", 45.0, 8.0), storeAt("z", "Tre", 45.0, 8.0)}});
  map->hoverMarker("y+z", true);
  ASSERT_TRUE(map->cardOpen());
  wheel({300, 300}, 120);
  // Checked without waiting: the move closes the card at once, although the pointer is still
  // counted as over the marker.
  EXPECT_FALSE(map->cardOpen());
}

// ---- a store open over the Hub --------------------------------------------------------------

TEST_F(HubMapTest, TheMapStepsBackWhileAStoreIsOpenAndReturnsWhenItCloses) {
  show({}, /*reducedMotion=*/true);  // the store zoom runs even so
  wheel({400, 300}, 240);            // the fitted view is already as far out as the panning box allows
  const auto zoom = map->zoom();
  map->setStoreOpen(true);
  EXPECT_TRUE(map->moving());
  ASSERT_TRUE(waitUntil([&] { return !map->moving(); }, std::chrono::seconds(3)));
  EXPECT_NEAR(map->zoom(), zoom - lumaro::hub::HUB_ENTER_ZOOM_DELTA, 1e-6);

  // Closing alone starts the way back; the open flag has not been cleared at this point. The
  // camera must reach the zoom held before entering.
  map->setStoreClosing(true);
  ASSERT_TRUE(waitUntil([&] { return !map->moving(); }, std::chrono::seconds(3)));
  EXPECT_NEAR(map->zoom(), zoom, 1e-6);
}

TEST_F(HubMapTest, AStoreClosedAfterTheWindowChangedWidthReturnsToTheRefittedCountry) {
  show({}, /*reducedMotion=*/true);
  // Two levels in, so the earlier zoom is clearly different from the fitted one and a return to
  // the wrong view cannot pass the last check.
  wheel({400, 300}, 480);  // zoomed in on the north before entering
  map->setStoreOpen(true);
  ASSERT_TRUE(waitUntil([&] { return !map->moving(); }, std::chrono::seconds(3)));

  // Narrow and wide again while the store is open: Italy is fitted anew.
  map->setCompact(true);
  map->setCompact(false);
  ASSERT_TRUE(waitUntil([&] { return !map->moving(); }, std::chrono::seconds(3)));
  // Taken after the layout is wide again, because the fit depends on the viewport's padding.
  const auto fitted = lumaro::hub::cameraForBounds(lumaro::hub::ITALY_BOUNDS, map->viewport());

  map->setStoreClosing(true);
  ASSERT_TRUE(waitUntil([&] { return !map->moving(); }, std::chrono::seconds(3)));
  EXPECT_NEAR(map->zoom(), fitted.zoom, 1e-6);
}

}  // namespace
}  // namespace lumaro::testing
