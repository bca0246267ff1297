// The store's own views in a window for a test, bound to a program's store
// sessions and account; the engine's script errors go to the sessions the
// way the program's main wires them.
#pragma once

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "app/account/account_view.h"
#include "app/store/store_session_controller.h"
#include "support/visual_items.h"

namespace lumaro::app::store::testing_support {

// The store's views alone, as the window shows them in the phone layout.
inline constexpr char STORE_SESSION[] =
    "StoreSession {\n"
    "  anchors.fill: parent; reducedMotion: true\n"
    "  provider: window.sessions.provider; sessions: window.sessions; account: window.account\n"
    "}";

class StoreViewsWindow {
 public:
  // `body` goes inside a Window whose `sessions` and `account` it can bind to;
  // `extra` declares more properties of that window.
  StoreViewsWindow(const QString& body, StoreSessionController& sessions, account::AccountView& account,
                   const QString& extra = {}) {
    engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(&engine_, &QQmlEngine::warnings, &sessions, &StoreSessionController::reportViewErrors);
    QQmlComponent component(&engine_);
    component.setData(QStringLiteral("import QtQuick\nimport Lumaro.Account\nimport Lumaro.Store\nimport Lumaro.Views\n"
                                     "Window {\n  id: window\n  required property StoreSessionController sessions\n"
                                     "  required property AccountView account\n  %1\n"
                                     "  width: 1280; height: 800; visible: true\n  %2\n}")
                          .arg(extra, body)
                          .toUtf8(),
                      QUrl("qrc:/test/StoreViewsWindow.qml"));
    if (!component.isReady()) throw std::runtime_error(component.errorString().toStdString());
    window_.reset(qobject_cast<QQuickWindow*>(component.createWithInitialProperties(
        {{"sessions", QVariant::fromValue(&sessions)}, {"account", QVariant::fromValue(&account)}})));
    if (!window_) throw std::runtime_error(component.errorString().toStdString());
    if (!QTest::qWaitForWindowExposed(window_.get())) throw std::runtime_error("window not exposed");
  }

  QQuickWindow* window() const { return window_.get(); }

  template <class T>
  T* find() const {
    auto* found = window_->findChild<T*>();
    if (!found) throw std::runtime_error("no such object in the window");
    return found;
  }

  QList<QQuickItem*> items() const { return lumaro::testing::visualItems(*window_); }

  // The visible item showing `text`, or null.
  QQuickItem* showing(const QString& text) const {
    for (auto* item : items()) {
      if (item->isVisible() && item->property("text").toString() == text) return item;
    }
    return nullptr;
  }

  void click(QQuickItem* item) const { lumaro::testing::clickCentre(*window_, *item); }

 private:
  QQmlApplicationEngine engine_;
  std::unique_ptr<QQuickWindow> window_;
};

}  // namespace lumaro::app::store::testing_support
