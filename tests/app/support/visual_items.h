// Every item drawn in a Qt Quick window, for tests that look for what is shown.
#pragma once

#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace lumaro::testing {

// The window's visual tree: repeaters' and popups' items are not the window's
// QObject children, so findChildren would miss them.
inline QList<QQuickItem*> visualItems(const QQuickWindow& window) {
  QList<QQuickItem*> items;
  QList<QQuickItem*> pending{window.contentItem()};
  while (!pending.isEmpty()) {
    auto* item = pending.takeLast();
    items << item;
    pending << item->childItems();
  }
  return items;
}

// A left click at the item's centre, as a pointer would make it.
inline void clickCentre(QQuickWindow& window, const QQuickItem& item) {
  const auto centre = item.mapToScene(QPointF(item.width() / 2, item.height() / 2)).toPoint();
  QTest::mouseClick(&window, Qt::LeftButton, {}, centre);
}

}  // namespace lumaro::testing
