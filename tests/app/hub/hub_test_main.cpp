// Test entry for the Hub's views: one QGuiApplication, pinned locale and zone.
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QLocale>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>

#include "app/views/password_accessibility.h"

// The program's QML modules are static: they are linked in, not looked up.
Q_IMPORT_QML_PLUGIN(Lumaro_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Lumaro_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Lumaro_HostPlugin)
Q_IMPORT_QML_PLUGIN(Lumaro_HubPlugin)

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  qputenv("TZ", "Europe/Rome");
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  QGuiApplication app(argc, argv);
  QQuickStyle::setStyle("Basic");
  lumaro::app::views::installPasswordAccessibility();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
