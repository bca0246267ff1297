// Test entry for the program's libraries: one QGuiApplication, pinned locale.
#include <QGuiApplication>
#include <QLocale>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>
#include <gtest/gtest.h>

// The program's QML modules are static: they are linked in, not looked up.
Q_IMPORT_QML_PLUGIN(Lumaro_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Lumaro_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Lumaro_HostPlugin)
Q_IMPORT_QML_PLUGIN(Lumaro_StorePlugin)

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  QGuiApplication app(argc, argv);
  QQuickStyle::setStyle("Basic");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
