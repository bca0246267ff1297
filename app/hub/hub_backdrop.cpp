/*
 * Paints one of two elliptic gradients over the whole item, chosen by kind. Each ellipse is given
 * in shares of the item's size, so it stretches with the item; changes of size or kind ask for a
 * repaint.
 */
#include "app/hub/hub_backdrop.h"

#include <QPainter>
#include <QRadialGradient>

namespace lumaro::app::hub {
namespace {

struct Stop {
  // Distance from the centre, from 0 to 1 at the ellipse's edge.
  double at;
  QColor color;
};

// An ellipse centred at (cx, cy) with radii (rx, ry), all shares of the item's size.
struct Ellipse {
  double cx, cy, rx, ry;
};

constexpr Ellipse BACKGROUND_SHAPE{0.22, 0.28, 0.88, 0.72};
constexpr Ellipse VIGNETTE_SHAPE{0.28, 0.48, 0.78, 0.72};

// The colour stays the same at every strength, so blending between stops changes only the opacity
// and brings in no other tint.
QColor vignetteAt(double strength) {
  QColor color("#022a72");
  color.setAlphaF(static_cast<float>(strength));
  return color;
}

// QRadialGradient is circular, so a unit circle is drawn and the painter stretched into the
// ellipse. For BACKGROUND_SHAPE on a 400 by 200 item, the centre is (88, 56) and the radii are 352
// and 144.
void paintEllipse(QPainter* painter, QSizeF size, Ellipse shape, const std::vector<Stop>& stops) {
  QRadialGradient gradient(QPointF(0, 0), 1);
  for (const auto& stop : stops) gradient.setColorAt(stop.at, stop.color);
  // Beyond the ellipse the last stop's colour continues, which fills the corners.
  gradient.setSpread(QGradient::PadSpread);
  painter->save();
  painter->translate(shape.cx * size.width(), shape.cy * size.height());
  painter->scale(shape.rx * size.width(), shape.ry * size.height());
  const auto inverse = painter->transform().inverted();
  painter->fillRect(inverse.mapRect(QRectF(QPointF(0, 0), size)), gradient);
  painter->restore();
}

}  // namespace

HubBackdrop::HubBackdrop(QQuickItem* parent) : QQuickPaintedItem(parent) {
  connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
  connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void HubBackdrop::setKind(Kind kind) {
  // An unchanged kind causes neither a repaint nor a signal.
  if (kind == kind_) return;
  kind_ = kind;
  update();
  emit kindChanged();
}

void HubBackdrop::paint(QPainter* painter) {
  if (kind_ == Kind::Background) {
    paintEllipse(painter, size(), BACKGROUND_SHAPE,
                 {{0, QColor("#0062ff")},
                  {0.32, QColor("#0450d4")},
                  {0.62, QColor("#0340a8")},
                  {1, QColor("#022a72")}});
  } else {
    // Fully clear up to 0.4 of the radius, so the map shows through, then rising to opaque from
    // 0.9 outwards. Halfway between 0.4 and 0.58, at 0.49, the strength is 0.175.
    paintEllipse(painter, size(), VIGNETTE_SHAPE,
                 {{0, vignetteAt(0)},
                  {0.4, vignetteAt(0)},
                  {0.58, vignetteAt(0.35)},
                  {0.74, vignetteAt(0.78)},
                  {0.9, vignetteAt(1)},
                  {1, vignetteAt(1)}});
  }
}

}  // namespace lumaro::app::hub
