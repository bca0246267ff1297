/*
 * Checks the map's geometry in two layers: the projection between places and world pixels, then
 * the camera that uses it to place, fit, move and zoom the view. Screen points have their origin
 * at the top left with y growing downwards. Fits, drags and zooms are expected to respect both the
 * zoom range of 1 to 11 and the maximum bounds, and the bounds may raise a zoom beyond the one
 * asked for.
 */
#include "core/hub/hub_map_view.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumaro::hub {
namespace {

// ---- Projection ---------------------------------------------------------------

TEST(HubMapProjection, WorldIsFiveHundredTwelvePixelsTimesTwoToTheZoom) {
  EXPECT_EQ(worldSize(0), 512);
  EXPECT_EQ(worldSize(1), 1024);
  EXPECT_NEAR(worldSize(6.4), 512 * std::pow(2, 6.4), 1e-9);

  // World x runs from longitude −180: at zoom 0, longitude 90 gives (90 + 180) / 360 × 512 = 384.
  // The greatest latitude lies at y = 0, the top edge.
  const struct {
    LngLat place;
    double zoom;
    WorldPoint world;
  } cases[] = {
      {{0, 0}, 0, {256, 256}},
      {{0, 0}, 1, {512, 512}},
      {{-180, MERCATOR_MAX_LATITUDE}, 0, {0, 0}},
      {{180, -MERCATOR_MAX_LATITUDE}, 2, {2048, 2048}},
      {{90, 0}, 0, {384, 256}},
  };
  for (const auto& c : cases) {
    const auto world = projectToWorld(c.place, c.zoom);
    EXPECT_NEAR(world.x, c.world.x, 1e-9) << c.place.lng << "," << c.place.lat;
    EXPECT_NEAR(world.y, c.world.y, 1e-9) << c.place.lng << "," << c.place.lat;
  }
}

TEST(HubMapProjection, RoundTripsReturnThePlaceAtEveryZoom) {
  const LngLat places[] = {{12.55, 41.8}, {6.5, 36.4},   {18.6, 47.2},  {0, 30},
                           {28, 54},      {-73.9, 40.7}, {151.2, -33.9}};
  for (const double zoom : {1.0, 5.5, 6.4, 11.0}) {
    for (const auto& place : places) {
      // Going there and back must return the place in both hemispheres, so a wrong sign in either
      // direction shows.
      const auto back = unprojectFromWorld(projectToWorld(place, zoom), zoom);
      EXPECT_NEAR(back.lng, place.lng, 1e-9) << zoom;
      EXPECT_NEAR(back.lat, place.lat, 1e-9) << zoom;
    }
  }
}

TEST(HubMapProjection, LatitudesBeyondTheSquareWorldAreClamped) {
  // Compared exactly, because the latitude is clamped before it is projected. At the pole itself
  // the Mercator formula has no finite value.
  EXPECT_EQ(projectToWorld({0, 89}, 3), projectToWorld({0, MERCATOR_MAX_LATITUDE}, 3));
  EXPECT_EQ(projectToWorld({0, -90}, 3), projectToWorld({0, -MERCATOR_MAX_LATITUDE}, 3));
}

// ---- Camera -----------------------------------------------------------------------

const MapViewport DESKTOP{1280, 800, HUB_MAP_FIT_PADDING};

TEST(HubMapCamera, ZoomStaysBetweenOneAndEleven) {
  // NaN must give 1: an ordinary clamp by comparisons would let it through.
  const std::pair<double, double> cases[] = {{0, 1},   {1, 1},   {5.5, 5.5},
                                             {11, 11}, {12, 11}, {std::nan(""), 1}};
  for (const auto& [zoom, clamped] : cases) EXPECT_EQ(clampHubZoom(zoom), clamped) << zoom;
}

TEST(HubMapCamera, ScreenAndPlaceConvertBothWays) {
  const MapCamera camera{{12, 42}, 6};
  // The camera's centre sits in the middle of the whole window, whatever the padding.
  EXPECT_EQ(lngLatToScreen(camera, DESKTOP, camera.center), (ScreenPoint{640, 400}));
  for (const ScreenPoint point : {ScreenPoint{0, 0}, ScreenPoint{1280, 800}, ScreenPoint{333, 712}}) {
    const auto back = lngLatToScreen(camera, DESKTOP, screenToLngLat(camera, DESKTOP, point));
    EXPECT_NEAR(back.x, point.x, 1e-6);
    EXPECT_NEAR(back.y, point.y, 1e-6);
  }
  // One zoom level doubles distances on screen.
  const auto near = lngLatToScreen(camera, DESKTOP, {13, 42});
  const auto nearer = lngLatToScreen({camera.center, 7}, DESKTOP, {13, 42});
  EXPECT_NEAR(nearer.x - 640, 2 * (near.x - 640), 1e-9);
}

// The viewport-sized box around the padded centre, in places.
void expectInsideMaxBounds(const MapCamera& camera, const MapViewport& viewport) {
  // The padding shifts the box away from the window's middle, so the corners tested here are not
  // the window's own when the viewport has padding.
  const auto middle = paddedCenter(viewport);
  const auto topLeft =
      screenToLngLat(camera, viewport, {middle.x - viewport.width / 2, middle.y - viewport.height / 2});
  const auto bottomRight =
      screenToLngLat(camera, viewport, {middle.x + viewport.width / 2, middle.y + viewport.height / 2});
  constexpr double EPS = 1e-9;
  // The top left corner holds the smallest longitude and the greatest latitude, so each corner is
  // checked against a different pair of edges.
  EXPECT_GE(topLeft.lng, HUB_MAP_MAX_BOUNDS.southWest.lng - EPS);
  EXPECT_LE(topLeft.lat, HUB_MAP_MAX_BOUNDS.northEast.lat + EPS);
  EXPECT_LE(bottomRight.lng, HUB_MAP_MAX_BOUNDS.northEast.lng + EPS);
  EXPECT_GE(bottomRight.lat, HUB_MAP_MAX_BOUNDS.southWest.lat - EPS);
}

TEST(HubMapCamera, ViewNeverLeavesTheMaximumBounds) {
  const MapViewport plain{1280, 800};
  const MapCamera cases[] = {
      {{12.55, 41.8}, 1}, {{40, 60}, 8}, {{-20, 10}, 11}, {{27.9, 30.1}, 6}, {{12, 42}, 7}};
  for (const auto& viewport : {plain, DESKTOP}) {
    for (const auto& camera : cases) {
      const auto constrained = constrainHubCamera(camera, viewport);
      // A lower limit only: filling the view with the bounds may need a higher zoom than the
      // camera asked for.
      EXPECT_GE(constrained.zoom, camera.zoom < 1 ? 1 : std::min(camera.zoom, 11.0));
      expectInsideMaxBounds(constrained, viewport);
    }
  }
}

TEST(HubMapCamera, ZoomRisesUntilTheBoundsFillTheView) {
  // The zoom asked for is 1, but the view needs about 5.01 to be covered.
  const auto constrained = constrainHubCamera({{14, 42}, 1}, {1280, 800});
  // 28° of longitude across 1280 pixels: 512 × 2^z × 28 / 360 = 1280.
  EXPECT_NEAR(constrained.zoom, std::log2(1280 * 360 / (512.0 * 28)), 1e-9);
  // At zoom 8 the view fits well inside the bounds, so neither zoom nor centre may change.
  const MapCamera inside{{14, 42}, 8};
  const auto kept = constrainHubCamera(inside, {1280, 800});
  EXPECT_DOUBLE_EQ(kept.zoom, 8);
  EXPECT_NEAR(kept.center.lng, 14, 1e-9);
  EXPECT_NEAR(kept.center.lat, 42, 1e-9);
}

TEST(HubMapCamera, FittingItalyKeepsTheStatisticsSideClear) {
  // Taller than DESKTOP, so that the fit itself sets the zoom and the maximum bounds do not raise
  // it.
  const MapViewport tall{1280, 1100, HUB_MAP_FIT_PADDING};
  const auto camera = cameraForBounds(ITALY_BOUNDS, tall);
  const auto southWest = lngLatToScreen(camera, tall, ITALY_BOUNDS.southWest);
  const auto northEast = lngLatToScreen(camera, tall, ITALY_BOUNDS.northEast);
  constexpr double EPS = 1e-6;
  EXPECT_GE(southWest.x, 48 - EPS);
  // The right padding of 560 is the side kept clear; with 48 on the left, 672 pixels remain
  // across.
  EXPECT_LE(northEast.x, 1280 - 560 + EPS);
  EXPECT_GE(northEast.y, 72 - EPS);
  EXPECT_LE(southWest.y, 1100 - 88 + EPS);
  // Tight across (the narrower side here), centred on both axes.
  EXPECT_NEAR(northEast.x - southWest.x, 1280 - 608, EPS);
  // The free strip runs from 48 to 720, so its middle is x = 384, not the window's 640.
  EXPECT_NEAR((southWest.x + northEast.x) / 2, paddedCenter(tall).x, EPS);
  EXPECT_NEAR((southWest.y + northEast.y) / 2, paddedCenter(tall).y, EPS);
}

TEST(HubMapCamera, MaximumBoundsWinOverAFitThatWouldShowMoreThanThem) {
  // At 1280 × 800 Italy would fit at zoom 4.95, where 28° of longitude no
  // longer cover the 1280 pixels: the zoom rises to fill them.
  const auto camera = cameraForBounds(ITALY_BOUNDS, DESKTOP);
  EXPECT_NEAR(camera.zoom, std::log2(1280 * 360 / (512.0 * 28)), 1e-9);
  expectInsideMaxBounds(camera, DESKTOP);
}

TEST(HubMapCamera, FittingATinyBoxStopsAtTheMaximumZoom) {
  const GeoBounds tiny{{9.18, 45.46}, {9.19, 45.47}};
  EXPECT_EQ(cameraForBounds(tiny, DESKTOP).zoom, 11);
  // The last two arguments are the extra padding and a lower zoom limit for this fit alone.
  EXPECT_EQ(cameraForBounds(tiny, DESKTOP, 0, 9.5).zoom, 9.5);
}

TEST(HubMapCamera, ExtraPaddingFitsTheBoxFurtherInside) {
  const GeoBounds north{{8, 44}, {12, 46}};
  const auto plain = cameraForBounds(north, DESKTOP);
  const auto padded = cameraForBounds(north, DESKTOP, 48);
  EXPECT_LT(padded.zoom, plain.zoom);
  const auto southWest = lngLatToScreen(padded, DESKTOP, north.southWest);
  // The extra 48 comes on top of the left padding of 48, so the box starts at x = 96 or later.
  EXPECT_GE(southWest.x, 48 + 48 - 1e-6);
}

TEST(HubMapCamera, AWindowNarrowerThanItsPaddingFitsTheWholeWindow) {
  // The side paddings take 48 + 560 = 608 of 500 pixels. A fit into that negative width would have
  // no finite zoom, so the padding has to give way.
  const MapViewport narrow{500, 700, HUB_MAP_FIT_PADDING};
  const auto camera = cameraForBounds(ITALY_BOUNDS, narrow);
  EXPECT_TRUE(std::isfinite(camera.zoom));
  EXPECT_GE(camera.zoom, 1);
  expectInsideMaxBounds(camera, narrow);
}

TEST(HubMapCamera, ZoomingAboutAPointKeepsThatPlaceUnderIt) {
  const MapCamera camera{{12, 42}, 6};
  const ScreenPoint anchor{300, 250};
  // Note the place under the anchor first; after the zoom it must project to the same pixel.
  const auto place = screenToLngLat(camera, DESKTOP, anchor);
  const auto zoomed = zoomAround(camera, DESKTOP, anchor, 7.5);
  EXPECT_EQ(zoomed.zoom, 7.5);
  const auto stays = lngLatToScreen(zoomed, DESKTOP, place);
  EXPECT_NEAR(stays.x, anchor.x, 1e-6);
  EXPECT_NEAR(stays.y, anchor.y, 1e-6);
  EXPECT_EQ(zoomAround(camera, DESKTOP, anchor, 30).zoom, 11);
}

TEST(HubMapCamera, DraggingMovesTheMapWithThePointer) {
  const MapCamera camera{{12, 42}, 7};
  const ScreenPoint grab{500, 300};
  const auto place = screenToLngLat(camera, DESKTOP, grab);
  // The map follows the pointer: 500 + 40 = 540 and 300 − 25 = 275.
  const auto moved = panBy(camera, DESKTOP, 40, -25);
  const auto now = lngLatToScreen(moved, DESKTOP, place);
  EXPECT_NEAR(now.x, 540, 1e-6);
  EXPECT_NEAR(now.y, 275, 1e-6);
  // A drag far beyond the edge stops at the maximum bounds.
  expectInsideMaxBounds(panBy(camera, DESKTOP, -100000, 0), DESKTOP);
}

TEST(HubMapCamera, AnEaseRunsStraightAcrossTheMapFromOneCameraToTheOther) {
  const MapCamera from{{9, 45}, 5};
  const MapCamera to{{15, 40}, 8};
  // The start is compared exactly, so an ease begins without a jump.
  EXPECT_EQ(interpolateCamera(from, to, 0), from);
  const auto end = interpolateCamera(from, to, 1);
  EXPECT_NEAR(end.center.lng, 15, 1e-9);
  EXPECT_NEAR(end.center.lat, 40, 1e-9);
  EXPECT_EQ(end.zoom, 8);
  const auto half = interpolateCamera(from, to, 0.5);
  EXPECT_EQ(half.zoom, 6.5);
  EXPECT_NEAR(half.center.lng, 12, 1e-9);
  // World points at zoom 0 give both ends one scale, whatever their own zooms.
  const auto a = projectToWorld(from.center, 0);
  const auto b = projectToWorld(to.center, 0);
  EXPECT_NEAR(projectToWorld(half.center, 0).y, (a.y + b.y) / 2,
              1e-9);  // halfway on the map, not in latitude
  // Mercator stretches towards the pole, so the middle on the map lies slightly north of 42.5, the
  // mean of 45 and 40.
  EXPECT_GT(half.center.lat, 42.5);
}

}  // namespace
}  // namespace lumaro::hub
