/*
 * Draws an outline map and keeps its markers and address card in step with the camera. Once
 * constructed, the camera changes only in setCamera, which closes the card, regroups the markers,
 * repaints and signals; flyTo reaches it through an animation or, for a zero duration, directly.
 * Painting waits for load to read the outlines, while the first fit waits for a non-empty size, so
 * the two may come in either order. The card keeps its own copy of a cluster, because a marker
 * refresh may replace the rows it came from.
 */
#include "app/hub/hub_map.h"

#include <QLoggingCategory>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QQuickWindow>
#include <cmath>

#include "app/hub/hub_card_place.h"
#include "app/hub/hub_map_outlines.h"
#include "core/hub/hub_map_style.h"
#include "core/hub/map_outlines.h"
#include "core/plan/easing.h"

Q_LOGGING_CATEGORY(lcHubMap, "lumaro.hub")

namespace lumaro::app::hub {
namespace {

// In a narrow window the statistics sit under the map instead of beside it.
constexpr lumaro::hub::MapPadding COMPACT_PADDING{72, 340, 24, 24};
// One notch of a mouse wheel (120 units) zooms by half a level.
constexpr double WHEEL_ZOOM_PER_NOTCH = 0.5;

// `visible` and the chunk bounds must both be in zoom-0 world pixels; the painter's transform
// takes the paths to the screen. Opacity stays set on the painter, so each call sets its own.
void strokeLayer(QPainter* painter, const OutlineLayer& layer, const QRectF& visible, double width,
                 double opacity) {
  QPen pen(QColor(QString::fromUtf8(lumaro::hub::HUB_OUTLINE_COLOR.data(), lumaro::hub::HUB_OUTLINE_COLOR.size())));
  pen.setWidthF(width);
  pen.setCosmetic(true);  // widths are screen pixels at every zoom
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter->setOpacity(opacity);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  for (const auto& chunk : layer)
    if (chunk.bounds.intersects(visible)) painter->drawPath(chunk.path);
}

QString text(const std::string& value) {
  return QString::fromStdString(value);
}

}  // namespace

HubMap::HubMap(QQuickItem* parent)
    : QQuickPaintedItem(parent),
      cardStores_({{"storeId", [](const HubCardRow& row) { return QVariant(row.storeId); }},
                   {"addressLine", [](const HubCardRow& row) { return QVariant(row.addressLine); }},
                   {"cityLine", [](const HubCardRow& row) { return QVariant(row.cityLine); }},
                   {"enterable", [](const HubCardRow& row) { return QVariant(row.enterable); }},
                   {"settingsName", [](const HubCardRow& row) { return QVariant(row.settingsName); }}}) {
  setAcceptedMouseButtons(Qt::LeftButton);
  setAcceptTouchEvents(true);
  setAntialiasing(true);
  // Stands in until geometryChange has a real size to fit the country to.
  camera_ = {{(lumaro::hub::ITALY_BOUNDS.southWest.lng + lumaro::hub::ITALY_BOUNDS.northEast.lng) / 2,
              (lumaro::hub::ITALY_BOUNDS.southWest.lat + lumaro::hub::ITALY_BOUNDS.northEast.lat) / 2},
             lumaro::hub::HUB_MAP_MIN_ZOOM};

  animation_.setStartValue(0.0);
  animation_.setEndValue(1.0);
  // The animation supplies linear progress and the easing is applied here, so an easing curve on
  // the animation itself would ease twice. Each step is constrained to the current viewport, which
  // may have been resized since the flight began.
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    const double t = plan::easeOutCubic(value.toDouble());
    setCamera(lumaro::hub::constrainHubCamera(lumaro::hub::interpolateCamera(flightFrom_, flightTo_, t), viewport()));
  });
  connect(&animation_, &QVariantAnimation::stateChanged, this, &HubMap::movingChanged);

  cardCloseTimer_.setSingleShot(true);
  cardCloseTimer_.setInterval(lumaro::hub::HUB_CARD_CLOSE_DELAY_MS);
  connect(&cardCloseTimer_, &QTimer::timeout, this, &HubMap::closeCard);
}

// ---- inputs ------------------------------------------------------------------------------

void HubMap::setStores(const HubStores& stores) {
  if (stores.list == stores_) return;
  stores_ = stores.list;
  // The card shows a cluster of the old list, so it goes before the markers are regrouped.
  closeCard();
  refreshMarkers();
  emit storesChanged();
}

void HubMap::setCompact(bool compact) {
  if (compact == compact_) return;
  // Must be set before viewport() is called below, as the padding depends on it.
  compact_ = compact;
  emit compactChanged();
  // The clear side moved: show the whole country again inside it.
  if (fitted_) {
    const auto fit = lumaro::hub::cameraForBounds(lumaro::hub::ITALY_BOUNDS, viewport());
    // A store open meanwhile returns to this view, not to a zoom taken
    // around a place no longer in the middle.
    if (storeZoom_.remembered) storeZoom_.remembered = fit.zoom;
    flyTo(fit, reducedMotion_ ? 0 : lumaro::hub::HUB_MAP_INITIAL_FIT_MS);
  }
}

void HubMap::setStoreOpen(bool open) {
  if (open == storeOpen_) return;
  storeOpen_ = open;
  emit storeSessionChanged();
  followStoreSession();
}

void HubMap::setStoreClosing(bool closing) {
  if (closing == storeClosing_) return;
  storeClosing_ = closing;
  emit storeSessionChanged();
  followStoreSession();
}

void HubMap::setReducedMotion(bool reduced) {
  if (reduced == reducedMotion_) return;
  reducedMotion_ = reduced;
  emit reducedMotionChanged();
}

lumaro::hub::MapViewport HubMap::viewport() const {
  return {width(), height(), compact_ ? COMPACT_PADDING : lumaro::hub::HUB_MAP_FIT_PADDING};
}

// ---- loading and camera --------------------------------------------------------------------

void HubMap::componentComplete() {
  QQuickPaintedItem::componentComplete();
  // After the first layout, as a map that loads after it is shown.
  QTimer::singleShot(0, this, &HubMap::load);
}

// If the outlines fail to load, the item stays unloaded and paint draws nothing. Without a size
// yet, fitted_ is still false and the first geometryChange does the fitting instead.
void HubMap::load() {
  try {
    italyOutlinePaths();
  } catch (const lumaro::hub::MapOutlineError& error) {
    qCWarning(lcHubMap) << "map outlines not loaded:" << error.what();
    return;
  }
  loaded_ = true;
  emit loadedChanged();
  update();
  if (fitted_)
    flyTo(lumaro::hub::cameraForBounds(lumaro::hub::ITALY_BOUNDS, viewport()),
          reducedMotion_ ? 0 : lumaro::hub::HUB_MAP_INITIAL_FIT_MS);
}

void HubMap::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
  // A move without a resize changes nothing inside the item, and an empty size cannot be fitted,
  // so fitted_ waits for the first usable one.
  if (newGeometry.size() == oldGeometry.size() || newGeometry.isEmpty()) return;
  if (!fitted_) {
    fitted_ = true;
    setCamera(lumaro::hub::cameraForBounds(lumaro::hub::ITALY_BOUNDS, viewport()));
  } else {
    setCamera(lumaro::hub::constrainHubCamera(camera_, viewport()));
  }
  // Needed even after setCamera, which returns early for an equal camera although marker positions
  // also depend on the item's size.
  refreshMarkers();
  update();
}

void HubMap::setCamera(const lumaro::hub::MapCamera& camera) {
  if (camera == camera_) return;
  camera_ = camera;
  closeCard();  // any move of the map
  refreshMarkers();
  update();
  emit cameraChanged();
}

// Stopping first makes an interrupted flight continue from where it halted. Both ends are stored
// before start() because the valueChanged handler reads them. A duration of zero or less jumps
// straight to the target.
void HubMap::flyTo(const lumaro::hub::MapCamera& target, int durationMs) {
  animation_.stop();
  if (durationMs <= 0) {
    setCamera(target);
    return;
  }
  flightFrom_ = camera_;
  flightTo_ = target;
  animation_.setDuration(durationMs);
  animation_.start();
}

void HubMap::stopMoving() {
  animation_.stop();
}

void HubMap::zoomAt(QPointF anchor, double zoom) {
  // Otherwise the next animation step would overwrite the user's zoom.
  stopMoving();
  setCamera(lumaro::hub::zoomAround(camera_, viewport(), {anchor.x(), anchor.y()}, zoom));
}

void HubMap::followStoreSession() {
  // An empty result means that this change of the flags calls for no camera move. Otherwise the
  // zoom turns around the middle of the unpadded area, so that point stays put.
  const auto zoom = lumaro::hub::followStoreSession(storeZoom_, storeOpen_, storeClosing_, camera_.zoom);
  if (!zoom) return;
  flyTo(lumaro::hub::zoomAround(camera_, viewport(), lumaro::hub::paddedCenter(viewport()), *zoom), lumaro::hub::HUB_STORE_ZOOM_MS);
}

// ---- pointer input -------------------------------------------------------------------------

void HubMap::mousePressEvent(QMouseEvent* event) {
  // A running flight would pull against the drag. Accepting the press is what brings the following
  // moves and the release to this item.
  stopMoving();
  dragging_ = true;
  lastDrag_ = event->position();
  event->accept();
}

void HubMap::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const auto delta = event->position() - lastDrag_;
  lastDrag_ = event->position();
  setCamera(lumaro::hub::panBy(camera_, viewport(), delta.x(), delta.y()));
}

void HubMap::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  event->accept();
}

void HubMap::mouseDoubleClickEvent(QMouseEvent* event) {
  zoomAt(event->position(), camera_.zoom + 1);
  event->accept();
}

void HubMap::wheelEvent(QWheelEvent* event) {
  // Pixel deltas count only when there is no vertical angle delta, and are then read as the same
  // units. For example, 30 units zoom by 30 / 120 * 0.5 = 0.125 of a level.
  const double units = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->pixelDelta().y();
  if (units != 0) zoomAt(event->position(), camera_.zoom + units / 120.0 * WHEEL_ZOOM_PER_NOTCH);
  event->accept();
}

void HubMap::touchEvent(QTouchEvent* event) {
  const auto& points = event->points();
  if (event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel || points.isEmpty()) {
    pinchStartDistance_ = 0;
    dragging_ = false;
    event->accept();
    return;
  }
  if (points.size() >= 2) {
    const auto a = points[0].position();
    const auto b = points[1].position();
    const double distance = std::hypot(a.x() - b.x(), a.y() - b.y());
    if (pinchStartDistance_ <= 0) {
      stopMoving();
      // At least 1, so that touching points cannot cause a division by zero below.
      pinchStartDistance_ = std::max(distance, 1.0);
      pinchStartZoom_ = camera_.zoom;
    }
    // Measured from the start of the pinch rather than from the last event, so errors do not add
    // up: fingers going from 100 to 200 pixels apart give log2(2) = 1 level above the starting
    // zoom, and 50 apart gives one level below.
    zoomAt((a + b) / 2, pinchStartZoom_ + std::log2(std::max(distance, 1.0) / pinchStartDistance_));
    // The finger left after a pinch then starts a fresh drag instead of panning from an outdated
    // lastDrag_.
    dragging_ = false;
  } else {
    const auto at = points[0].position();
    // The first single-finger event only records its position; panning begins with the next one.
    if (dragging_)
      setCamera(lumaro::hub::panBy(camera_, viewport(), at.x() - lastDrag_.x(), at.y() - lastDrag_.y()));
    else
      stopMoving();
    lastDrag_ = at;
    dragging_ = true;
    pinchStartDistance_ = 0;
  }
  event->accept();
}

bool HubMap::event(QEvent* event) {
  // Touchpad pinch.
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      // The gesture value is a relative change since the last event: 1 doubles the scale (+1
      // level), -0.5 halves it (-1 level). The floor of 0.01 keeps the logarithm finite for values
      // of -1 and below.
      zoomAt(gesture->position(), camera_.zoom + std::log2(std::max(0.01, 1 + gesture->value())));
      return true;
    }
  }
  return QQuickPaintedItem::event(event);
}

// ---- markers and card ----------------------------------------------------------------------

void HubMap::refreshMarkers() {
  // Grouping depends on the stores and the zoom, not on the centre, so a pan changes only the
  // rectangles. They are built in cluster order, one each, because the model pairs the two lists
  // by row.
  auto clusters = lumaro::hub::clusterStoresAtZoom(stores_, camera_.zoom);
  std::vector<lumaro::hub::ScreenRect> rects;
  rects.reserve(clusters.size());
  for (const auto& cluster : clusters)
    rects.push_back(lumaro::hub::hubMarkerRect(cluster, lumaro::hub::lngLatToScreen(camera_, viewport(), cluster.position)));
  markers_.setClusters(std::move(clusters), std::move(rects));
}

void HubMap::hoverMarker(const QString& clusterId, bool inside) {
  if (inside) {
    hoveredId_ = clusterId;
    cardCloseTimer_.stop();
    if (const auto* cluster = markers_.find(clusterId)) openCard(*cluster);
  } else {
    // Cleared only while it still names this marker, so a late leave does not wipe the id set by
    // entering another.
    if (hoveredId_ == clusterId) hoveredId_.clear();
    if (cardCluster_) cardCloseTimer_.start();
  }
  markers_.setEmphasis(hoveredId_, cardCluster_ ? text(cardCluster_->id) : QString());
}

// The close delay lets the pointer cross from the marker to the card: entering the card cancels
// the pending close, leaving it starts the delay again.
void HubMap::hoverCard(bool inside) {
  if (inside)
    cardCloseTimer_.stop();
  else if (cardCluster_)
    cardCloseTimer_.start();
}

void HubMap::activateMarker(const QString& clusterId) {
  const auto* cluster = markers_.find(clusterId);
  if (!cluster) return;
  switch (lumaro::hub::hubMarkerClickAction(*cluster, camera_.zoom)) {
    case lumaro::hub::HubMarkerAction::EnterStore:
      emit enterStoreRequested(text(cluster->markerStore().id));
      break;
    case lumaro::hub::HubMarkerAction::OpenCard:
      openCard(*cluster);
      break;
    case lumaro::hub::HubMarkerAction::ExpandCluster: {
      // Worked out before the camera moves: an immediate flyTo refreshes the markers, after which
      // `cluster` may point at a replaced row.
      const auto target = lumaro::hub::hubClusterExpansionCamera(*cluster, viewport());
      closeCard();
      flyTo(target, reducedMotion_ ? 0 : lumaro::hub::HUB_CLUSTER_FIT_MS);
      break;
    }
  }
}

// Searches only the open card, so a click that arrives after it has closed finds nothing. The
// pointer is valid until the card closes or changes.
const lumaro::hub::HubPin* HubMap::findStore(const QString& storeId) const {
  if (!cardCluster_) return nullptr;
  for (const auto& pin : cardCluster_->stores)
    if (text(pin.store.id) == storeId) return &pin;
  return nullptr;
}

void HubMap::chooseStore(const QString& storeId) {
  if (findStore(storeId)) emit enterStoreRequested(storeId);
}

void HubMap::editStore(const QString& storeId) {
  if (findStore(storeId)) emit editStoreRequested(storeId);
}

void HubMap::openCard(const lumaro::hub::HubCluster& cluster) {
  const auto at = lumaro::hub::lngLatToScreen(camera_, viewport(), cluster.position);
  // A copy, since `cluster` may refer to a row of the marker model. cardSize_ keeps its last value
  // until the new layout reports its own, so the position may be announced again.
  cardCluster_ = cluster;
  cardMarker_ = lumaro::hub::hubMarkerRect(cluster, at);
  std::vector<HubCardRow> rows;
  for (const auto& pin : cluster.stores) {
    rows.push_back({text(pin.store.id), text(lumaro::hub::storeAddressLine(pin.store)),
                    text(lumaro::hub::hubCardCityLine(pin.store).value_or("")), pin.store.isActive,
                    text(lumaro::hub::hubStoreSettingsAccessibleName(pin.store))});
  }
  cardStores_.setRows(std::move(rows));
  markers_.setEmphasis(hoveredId_, text(cluster.id));
  emit cardChanged();
  emit cardPlaceChanged();
}

void HubMap::closeCard() {
  // Stopped even when no card is open, so no old timeout can close a later card.
  cardCloseTimer_.stop();
  if (!cardCluster_) return;
  cardCluster_.reset();
  cardStores_.setRows({});
  markers_.setEmphasis(hoveredId_, {});
  emit cardChanged();
}

// Goes by the window's width, or the item's own while it is in no window.
double HubMap::cardMinWidth() const {
  return lumaro::hub::hubCardWidth(window() ? window()->width() : width()).min;
}

double HubMap::cardMaxWidth() const {
  return lumaro::hub::hubCardWidth(window() ? window()->width() : width()).max;
}

void HubMap::setCardSize(QSizeF size) {
  if (size == cardSize_) return;
  cardSize_ = size;
  emit cardPlaceChanged();
}

QPointF HubMap::cardPosition() const {
  const auto at = hubCardTopLeft(cardMarker_, cardSize_.width(), cardSize_.height(), width());
  return {at.x, at.y};
}

// ---- drawing -------------------------------------------------------------------------------

void HubMap::paint(QPainter* painter) {
  if (!loaded_) return;
  const auto& paths = italyOutlinePaths();
  const double scale = std::exp2(camera_.zoom);
  const auto center = lumaro::hub::projectToWorld(camera_.center, camera_.zoom);
  painter->setRenderHint(QPainter::Antialiasing);
  // Scales zoom-0 world pixels to the current zoom and puts the camera's centre in the middle of
  // the item. At zoom 6 the scale is 64: with a centre at x = 8640 and a width of 800 the shift is
  // 400 - 8640 = -8240, so world x 135 lands at 64 * 135 - 8240 = 400.
  const QTransform toScreen(scale, 0, 0, scale, width() / 2 - center.x, height() / 2 - center.y);
  painter->setTransform(toScreen);
  // The item's area in zoom-0 world pixels, with a margin for the line width.
  const auto visible = toScreen.inverted().mapRect(QRectF(-2, -2, width() + 4, height() + 4));
  strokeLayer(painter, paths.regions, visible, lumaro::hub::hubRegionLineWidth(camera_.zoom),
              lumaro::hub::HUB_REGION_OUTLINE_OPACITY);
  if (lumaro::hub::hubProvincesVisible(camera_.zoom))
    strokeLayer(painter, paths.provinces, visible, lumaro::hub::HUB_PROVINCE_LINE_WIDTH,
                lumaro::hub::HUB_PROVINCE_OUTLINE_OPACITY);
}

}  // namespace lumaro::app::hub
