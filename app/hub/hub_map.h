// The Hub's map of Italy: region outlines (and provinces from zoom 6.4) on
// the Web Mercator projection, no tiles. It owns the camera (drag to pan;
// wheel, double click and pinch to zoom; no rotation or tilt), its eased
// moves, the store clusters at the current zoom, the address card and the
// zoom-out while a store is open. Markers and the card are QML delegates
// placed from `markers` and `card`.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QVariantAnimation>

#include "app/hub/hub_marker_model.h"
#include "app/views/row_model.h"
#include "app/hub/hub_stores.h"
#include "core/hub/hub_map_view.h"
#include "core/hub/hub_store_zoom.h"

namespace lumaro::app::hub {

// One store of the address card.
struct HubCardRow {
  QString storeId;
  QString addressLine;
  QString cityLine;  // empty for none
  bool enterable = false;
  QString settingsName;
  bool operator==(const HubCardRow&) const = default;
};

class HubMap : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  // The stores to show.
  Q_PROPERTY(lumaro::app::hub::HubStores stores READ stores WRITE setStores NOTIFY storesChanged)
  // A narrow window keeps the bottom clear for the statistics instead of the right.
  Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY compactChanged)
  Q_PROPERTY(bool storeOpen READ storeOpen WRITE setStoreOpen NOTIFY storeSessionChanged)
  Q_PROPERTY(bool storeClosing READ storeClosing WRITE setStoreClosing NOTIFY storeSessionChanged)
  // Skips the fitting animations (the store zoom runs regardless).
  Q_PROPERTY(bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY reducedMotionChanged)
  Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
  Q_PROPERTY(double zoom READ zoom NOTIFY cameraChanged)
  Q_PROPERTY(double centerLng READ centerLng NOTIFY cameraChanged)
  Q_PROPERTY(double centerLat READ centerLat NOTIFY cameraChanged)
  Q_PROPERTY(bool moving READ moving NOTIFY movingChanged)
  Q_PROPERTY(QAbstractItemModel* markers READ markers CONSTANT)
  // The address card of the marker under the pointer (or clicked).
  Q_PROPERTY(bool cardOpen READ cardOpen NOTIFY cardChanged)
  Q_PROPERTY(double cardMinWidth READ cardMinWidth NOTIFY cardChanged)
  Q_PROPERTY(double cardMaxWidth READ cardMaxWidth NOTIFY cardChanged)
  // One row per store of the card: roles storeId, addressLine, cityLine,
  // enterable, settingsName.
  Q_PROPERTY(QAbstractItemModel* cardStores READ cardStores CONSTANT)
  // The card's size as laid out, and where that puts its top-left corner.
  Q_PROPERTY(QSizeF cardSize READ cardSize WRITE setCardSize NOTIFY cardPlaceChanged)
  Q_PROPERTY(QPointF cardPosition READ cardPosition NOTIFY cardPlaceChanged)

 public:
  explicit HubMap(QQuickItem* parent = nullptr);

  HubStores stores() const { return {stores_}; }
  void setStores(const HubStores& stores);
  bool compact() const { return compact_; }
  void setCompact(bool compact);
  bool storeOpen() const { return storeOpen_; }
  void setStoreOpen(bool open);
  bool storeClosing() const { return storeClosing_; }
  void setStoreClosing(bool closing);
  bool reducedMotion() const { return reducedMotion_; }
  void setReducedMotion(bool reduced);
  bool loaded() const { return loaded_; }
  double zoom() const { return camera_.zoom; }
  double centerLng() const { return camera_.center.lng; }
  double centerLat() const { return camera_.center.lat; }
  bool moving() const { return animation_.state() == QAbstractAnimation::Running; }
  QAbstractItemModel* markers() { return &markers_; }
  bool cardOpen() const { return cardCluster_.has_value(); }
  double cardMinWidth() const;
  double cardMaxWidth() const;
  views::RowModel<HubCardRow>* cardStores() { return &cardStores_; }
  QSizeF cardSize() const { return cardSize_; }
  void setCardSize(QSizeF size);
  QPointF cardPosition() const;

  lumaro::hub::MapViewport viewport() const;
  const lumaro::hub::MapCamera& camera() const { return camera_; }

  // A marker's pointer enter and leave, and its click.
  Q_INVOKABLE void hoverMarker(const QString& clusterId, bool inside);
  Q_INVOKABLE void activateMarker(const QString& clusterId);
  // The card's pointer enter and leave, and its two buttons.
  Q_INVOKABLE void hoverCard(bool inside);
  Q_INVOKABLE void chooseStore(const QString& storeId);
  Q_INVOKABLE void editStore(const QString& storeId);

  void paint(QPainter* painter) override;

 signals:
  void storesChanged();
  void compactChanged();
  void storeSessionChanged();
  void reducedMotionChanged();
  void loadedChanged();
  void cameraChanged();
  void movingChanged();
  void cardChanged();
  void cardPlaceChanged();
  void enterStoreRequested(const QString& storeId);
  void editStoreRequested(const QString& storeId);

 protected:
  void componentComplete() override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void touchEvent(QTouchEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void load();
  void setCamera(const lumaro::hub::MapCamera& camera);
  void flyTo(const lumaro::hub::MapCamera& target, int durationMs);
  void stopMoving();
  void zoomAt(QPointF anchor, double zoom);
  void refreshMarkers();
  void openCard(const lumaro::hub::HubCluster& cluster);
  void closeCard();
  void followStoreSession();
  const lumaro::hub::HubPin* findStore(const QString& storeId) const;

  std::vector<protocol::StoreSummary> stores_;
  bool compact_ = false;
  bool storeOpen_ = false;
  bool storeClosing_ = false;
  bool reducedMotion_ = false;
  bool loaded_ = false;
  bool fitted_ = false;

  lumaro::hub::MapCamera camera_;
  QVariantAnimation animation_;
  lumaro::hub::MapCamera flightFrom_;
  lumaro::hub::MapCamera flightTo_;
  lumaro::hub::HubStoreZoomMemory storeZoom_;

  QPointF lastDrag_;
  bool dragging_ = false;
  double pinchStartDistance_ = 0;
  double pinchStartZoom_ = 0;

  HubMarkerModel markers_;
  QString hoveredId_;
  std::optional<lumaro::hub::HubCluster> cardCluster_;
  lumaro::hub::ScreenRect cardMarker_;
  QSizeF cardSize_;
  QTimer cardCloseTimer_;
  views::RowModel<HubCardRow> cardStores_;
};

}  // namespace lumaro::app::hub
