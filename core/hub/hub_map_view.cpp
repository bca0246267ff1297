/*
 * Moves the map camera by arithmetic on the projected plane: a centre is projected to world pixels
 * at some zoom, shifted there and projected back. World y grows southward, so a box's top left is
 * its north-west corner. Fitting, zooming and panning all end in constrainHubCamera, while
 * interpolateCamera returns its result unconstrained. Cameras go in and come out as values, with
 * no state kept between calls.
 */
#include "core/hub/hub_map_view.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace lumaro::hub {
namespace {

WorldPoint worldOfCenter(const MapCamera& camera) {
  return projectToWorld(camera.center, camera.zoom);
}

MapCamera cameraAt(WorldPoint center, double zoom) {
  return {unprojectFromWorld(center, zoom), zoom};
}

// Keeps [low, high] covering a span of `extent` around `center`; centres it
// when the span does not fit.
double clampSpan(double center, double extent, double low, double high) {
  // This test must come first: with a span too large for the range, std::clamp would get a lower
  // limit above its upper one, which is undefined. For 0 to 1000, an extent of 400 holds the
  // centre within 200 to 800, and an extent of 1200 gives 500.
  if (high - low <= extent) return (low + high) / 2;
  return std::clamp(center, low + extent / 2, high - extent / 2);
}

// From the viewport's middle to its padded centre, in pixels.
ScreenPoint centerOffset(const MapViewport& viewport) {
  // With HUB_MAP_FIT_PADDING the offset is (-256, -8): half of 48 - 560 across and half of 72 - 88
  // down, whatever the viewport's size.
  const auto middle = paddedCenter(viewport);
  return {middle.x - viewport.width / 2, middle.y - viewport.height / 2};
}

}  // namespace

double clampHubZoom(double zoom) {
  // std::clamp would let NaN through. Infinity lands here too, so it gives the minimum zoom, not
  // the maximum.
  if (!std::isfinite(zoom)) return HUB_MAP_MIN_ZOOM;
  return std::clamp(zoom, HUB_MAP_MIN_ZOOM, HUB_MAP_MAX_ZOOM);
}

ScreenPoint lngLatToScreen(const MapCamera& camera, const MapViewport& viewport, LngLat point) {
  const auto center = worldOfCenter(camera);
  const auto world = projectToWorld(point, camera.zoom);
  return {world.x - center.x + viewport.width / 2, world.y - center.y + viewport.height / 2};
}

// Inverse of lngLatToScreen. Both measure from the viewport's plain middle, where the camera's
// centre is shown, so padding plays no part in either.
LngLat screenToLngLat(const MapCamera& camera, const MapViewport& viewport, ScreenPoint point) {
  const auto center = worldOfCenter(camera);
  return unprojectFromWorld(
      {center.x + point.x - viewport.width / 2, center.y + point.y - viewport.height / 2}, camera.zoom);
}

MapCamera constrainHubCamera(const MapCamera& camera, const MapViewport& viewport) {
  double zoom = clampHubZoom(camera.zoom);
  const auto boxAt = [](double z) {
    return std::pair{projectToWorld({HUB_MAP_MAX_BOUNDS.southWest.lng, HUB_MAP_MAX_BOUNDS.northEast.lat}, z),
                     projectToWorld({HUB_MAP_MAX_BOUNDS.northEast.lng, HUB_MAP_MAX_BOUNDS.southWest.lat}, z)};
  };
  auto [topLeft, bottomRight] = boxAt(zoom);
  // The axis that falls shorter decides. World size doubles with each zoom level, so a viewport
  // twice as wide as the box needs log2(2) = 1 level more. The cap at the maximum zoom can leave
  // the box too small still, and clampSpan then centres it.
  const double fill =
      std::max(viewport.width / (bottomRight.x - topLeft.x), viewport.height / (bottomRight.y - topLeft.y));
  if (fill > 1) {
    zoom = std::min(HUB_MAP_MAX_ZOOM, zoom + std::log2(fill));
    // The corners are pixels at one zoom, so they must be projected again before they are compared
    // with a centre at the raised zoom.
    std::tie(topLeft, bottomRight) = boxAt(zoom);
  }
  const auto offset = centerOffset(viewport);
  const auto center = projectToWorld(camera.center, zoom);
  // The limits apply to the padded centre, so the offset is added before clamping and taken off
  // afterwards to get back to the camera's own centre.
  const WorldPoint focus{center.x + offset.x, center.y + offset.y};
  return cameraAt({clampSpan(focus.x, viewport.width, topLeft.x, bottomRight.x) - offset.x,
                   clampSpan(focus.y, viewport.height, topLeft.y, bottomRight.y) - offset.y},
                  zoom);
}

MapCamera cameraForBounds(const GeoBounds& bounds, const MapViewport& viewport, double extraPadding,
                          double maxZoom) {
  // The widened padding lives in this copy and serves the fit alone; the final constraint uses the
  // caller's viewport with its original padding.
  MapViewport fit = viewport;
  fit.padding = {viewport.padding.top + extraPadding, viewport.padding.bottom + extraPadding,
                 viewport.padding.left + extraPadding, viewport.padding.right + extraPadding};
  const bool roomInside = fit.width - fit.padding.left - fit.padding.right >= 1 &&
                          fit.height - fit.padding.top - fit.padding.bottom >= 1;
  if (!roomInside) fit.padding = {};
  const auto topLeft = projectToWorld({bounds.southWest.lng, bounds.northEast.lat}, 0);
  const auto bottomRight = projectToWorld({bounds.northEast.lng, bounds.southWest.lat}, 0);
  // A single point has no span. The floor keeps the division finite, and the huge scale that
  // follows is cut down to maxZoom.
  const double spanX = std::max(bottomRight.x - topLeft.x, 1e-12);
  const double spanY = std::max(bottomRight.y - topLeft.y, 1e-12);
  const double scale = std::min((fit.width - fit.padding.left - fit.padding.right) / spanX,
                                (fit.height - fit.padding.top - fit.padding.bottom) / spanY);
  const double zoom = std::min(std::log2(scale), maxZoom);
  // The corners were projected at zoom 0, so 2^zoom brings their midpoint to the fitted zoom.
  // Subtracting the offset puts that midpoint at the padded centre instead of the viewport's
  // middle.
  const double grow = std::exp2(zoom);
  const auto offset = centerOffset(fit);
  const WorldPoint center{(topLeft.x + bottomRight.x) / 2 * grow - offset.x,
                          (topLeft.y + bottomRight.y) / 2 * grow - offset.y};
  return constrainHubCamera(cameraAt(center, zoom), viewport);
}

MapCamera zoomAround(const MapCamera& camera, const MapViewport& viewport, ScreenPoint anchor, double zoom) {
  const auto place = screenToLngLat(camera, viewport, anchor);
  // The zoom is limited before the centre is worked out. Left to constrainHubCamera, the limit
  // would change the zoom under a centre computed for another one, and the place would slide away
  // from the anchor.
  const double target = clampHubZoom(zoom);
  const auto placeWorld = projectToWorld(place, target);
  const WorldPoint center{placeWorld.x - (anchor.x - viewport.width / 2),
                          placeWorld.y - (anchor.y - viewport.height / 2)};
  return constrainHubCamera(cameraAt(center, target), viewport);
}

MapCamera panBy(const MapCamera& camera, const MapViewport& viewport, double dx, double dy) {
  const auto center = worldOfCenter(camera);
  // Dragging right uncovers what lies to the west, so the centre moves against the drag.
  return constrainHubCamera(cameraAt({center.x - dx, center.y - dy}, camera.zoom), viewport);
}

MapCamera interpolateCamera(const MapCamera& from, const MapCamera& to, double t) {
  // The cameras may have different zooms, so both centres are projected at zoom 0 to make their
  // pixels comparable.
  const auto a = projectToWorld(from.center, 0);
  const auto b = projectToWorld(to.center, 0);
  return {unprojectFromWorld({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}, 0),
          from.zoom + (to.zoom - from.zoom) * t};
}

ScreenPoint paddedCenter(const MapViewport& viewport) {
  const auto& pad = viewport.padding;
  return {pad.left + (viewport.width - pad.left - pad.right) / 2,
          pad.top + (viewport.height - pad.top - pad.bottom) / 2};
}

}  // namespace lumaro::hub
