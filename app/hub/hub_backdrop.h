// The Hub's deep blue background and the vignette that darkens the map
// towards the edges: elliptic radial gradients placed in shares of the item.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>

namespace lumaro::app::hub {

class HubBackdrop : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY kindChanged)

 public:
  enum class Kind { Background, Vignette };
  Q_ENUM(Kind)

  explicit HubBackdrop(QQuickItem* parent = nullptr);

  Kind kind() const { return kind_; }
  void setKind(Kind kind);
  void paint(QPainter* painter) override;

 signals:
  void kindChanged();

 private:
  Kind kind_ = Kind::Background;
};

}  // namespace lumaro::app::hub
