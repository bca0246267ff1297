// Where the Hub map looks: a camera (the place at the middle of the view and
// a zoom) and the rules that move it: zoom limits, the box it may not leave,
// fitting a box inside padding, zooming about a point and dragging.
#pragma once

#include "core/hub/web_mercator.h"

namespace lumaro::hub {

struct ScreenPoint {
  double x = 0;
  double y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

struct MapPadding {
  double top = 0;
  double bottom = 0;
  double left = 0;
  double right = 0;
  bool operator==(const MapPadding&) const = default;
};

// The map item's size and its view padding: the area the map treats as its
// own, the middle of which is the map's centre for fitting, easing and the
// bounds check.
struct MapViewport {
  double width = 0;
  double height = 0;
  MapPadding padding;
};

struct GeoBounds {
  LngLat southWest;
  LngLat northEast;
  bool operator==(const GeoBounds&) const = default;
};

struct MapCamera {
  LngLat center;  // shown at the middle of the viewport
  double zoom = 1;
  bool operator==(const MapCamera&) const = default;
};

inline constexpr double HUB_MAP_MIN_ZOOM = 1;
inline constexpr double HUB_MAP_MAX_ZOOM = 11;
inline constexpr GeoBounds ITALY_BOUNDS{{6.5, 36.4}, {18.6, 47.2}};
inline constexpr GeoBounds HUB_MAP_MAX_BOUNDS{{0, 30}, {28, 54}};
// The right side stays clear for the statistics panel.
inline constexpr MapPadding HUB_MAP_FIT_PADDING{72, 88, 48, 560};

double clampHubZoom(double zoom);

ScreenPoint lngLatToScreen(const MapCamera& camera, const MapViewport& viewport, LngLat point);
LngLat screenToLngLat(const MapCamera& camera, const MapViewport& viewport, ScreenPoint point);

// Zoom limits, then HUB_MAP_MAX_BOUNDS: a box of the viewport's size around
// the padded centre never leaves that box (so the part of the view under the
// padding may reach a little beyond it); where the box is smaller than the
// viewport at this zoom the zoom rises until it fills it.
MapCamera constrainHubCamera(const MapCamera& camera, const MapViewport& viewport);

// The camera that shows bounds as large as possible inside the viewport's
// padding widened by extraPadding, centred there, zoomed in no further than
// maxZoom, then constrained. When the padding leaves no room the box is
// fitted to the whole viewport instead.
MapCamera cameraForBounds(const GeoBounds& bounds, const MapViewport& viewport, double extraPadding = 0,
                          double maxZoom = HUB_MAP_MAX_ZOOM);

// A new zoom that keeps the place under anchor where it is (wheel, double
// click, pinch; paddedCenter for eased zooms), constrained.
MapCamera zoomAround(const MapCamera& camera, const MapViewport& viewport, ScreenPoint anchor, double zoom);

// The map follows a drag by (dx, dy) screen pixels, constrained.
MapCamera panBy(const MapCamera& camera, const MapViewport& viewport, double dx, double dy);

// Part-way (t from 0 to 1) from one camera to another: the zoom moves
// linearly, the centre in a straight line on the projected plane. The map
// item eases t (easeOutCubic) and constrains each frame's camera.
MapCamera interpolateCamera(const MapCamera& from, const MapCamera& to, double t);

// The middle of the area inside the viewport's padding.
ScreenPoint paddedCenter(const MapViewport& viewport);

}  // namespace lumaro::hub
