// Every item drawn in a Qt Quick window, for tests that look for what is shown.
#pragma once

#include <QList>
#include <QQuickItem>
#include <QQuickWindow>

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

}  // namespace lumaro::testing
