// Shows a piece of QML in a window for a test, and finds its items the way
// assistive technology does: by their accessible names.
#pragma once

#include <QAccessible>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "tests/app/support/visual_items.h"

namespace lumaro::testing {

class QuickHarness {
 public:
  // `body` is placed inside a Window of the given size; `properties` are
  // required properties of that window.
  QuickHarness(const QString& body, QSize size, const QVariantMap& properties = {},
               const QString& windowProperties = {}) {
    engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine_);
    component.setData(QStringLiteral("import QtQuick\nimport Lumaro.Account\nimport Lumaro.Host\nimport Lumaro.Hub\nimport Lumaro.Views\nWindow {\n  id: window\n  %1\n"
                                     "  width: %2; height: %3; visible: true\n  %4\n}")
                          .arg(windowProperties)
                          .arg(size.width())
                          .arg(size.height())
                          .arg(body)
                          .toUtf8(),
                      QUrl("qrc:/test/Harness.qml"));
    if (!component.isReady()) throw std::runtime_error(component.errorString().toStdString());
    window_.reset(qobject_cast<QQuickWindow*>(component.createWithInitialProperties(properties)));
    if (!window_) throw std::runtime_error(component.errorString().toStdString());
    if (!QTest::qWaitForWindowExposed(window_.get())) throw std::runtime_error("window not exposed");
  }

  QQuickWindow* window() const { return window_.get(); }

  template <class T = QQuickItem>
  T* item(const char* objectName) const {
    auto* found = window_->findChild<T*>(objectName);
    if (!found) throw std::runtime_error(std::string("no item ") + objectName);
    return found;
  }

  // Visible items whose accessible name is `name` and that assistive
  // technology is not told to ignore.
  QList<QQuickItem*> named(const QString& name) const {
    QList<QQuickItem*> found;
    for (auto* item : allItems()) {
      if (!item->isVisible()) continue;
      auto* accessible = QAccessible::queryAccessibleInterface(item);
      if (accessible && accessible->text(QAccessible::Name) == name && !ignored(item)) found << item;
    }
    return found;
  }

  QList<QQuickItem*> allItems() const { return visualItems(*window_); }

  // Whether the item tells assistive technology to pass it by.
  static bool ignored(QQuickItem* item) {
    QQmlExpression expression(qmlContext(item), item, QStringLiteral("Accessible.ignored"));
    return expression.evaluate().toBool();
  }

  // The texts of the visible labels.
  QStringList texts() const {
    QStringList found;
    for (auto* item : allItems()) {
      const auto text = item->property("text");
      if (text.isValid() && item->isVisible() && item->opacity() > 0) found << text.toString();
    }
    return found;
  }

  void click(QQuickItem* item) const { clickCentre(*window_, *item); }

 private:
  QQmlApplicationEngine engine_;
  std::unique_ptr<QQuickWindow> window_;
};

}  // namespace lumaro::testing
