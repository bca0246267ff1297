/*
 * Exercises the native calls offered to the window, from C++ through call and from QML through
 * invoke. A call has to be granted before it is carried out, and a granted one can still fail for
 * lack of an implementation, with a different message. Restart and exit are passed in as callbacks
 * that only count, so the test process survives them.
 */
#include "app/host/native_facilities.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <gtest/gtest.h>

namespace lumaro::app::host {
namespace {

class NativeFacilitiesTest : public ::testing::Test {
 protected:
  // Declared before facilities, which is built with it and with callbacks that use the counters;
  // members are created in this order and destroyed in reverse.
  NativeResources resources;
  int restarts = 0;
  int exits = 0;
  NativeFacilities facilities{{"plugin:app|version", "plugin:resources|close", "plugin:process|restart",
                               "plugin:process|exit", "plugin:updater|check"},
                              resources, [this] { ++restarts; }, [this] { ++exits; }};
};

TEST_F(NativeFacilitiesTest, VersionIsTheCompiledOne) {
  const auto result = facilities.call("plugin:app|version");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value.toString(), "1.5.0");
}

TEST_F(NativeFacilitiesTest, CloseReleasesAHeldObjectOnce) {
  QPointer<QObject> held;
  auto object = std::make_unique<QObject>();
  // A QPointer becomes null when its object is deleted, which lets the test see the release after
  // ownership has moved into resources.
  held = object.get();
  const int rid = resources.add(std::move(object));

  EXPECT_TRUE(facilities.call("plugin:resources|close", {{"rid", rid}}).ok());
  EXPECT_TRUE(held.isNull());
  // The second close of the same id finds nothing, which shows that the first one removed the
  // entry as well as the object.
  EXPECT_EQ(facilities.call("plugin:resources|close", {{"rid", rid}}).error,
            QString("resource %1 does not exist").arg(rid));
  EXPECT_EQ(facilities.call("plugin:resources|close", {{"rid", "abc"}}).error, "rid must be an integer");
}

TEST_F(NativeFacilitiesTest, RestartAndExitReachTheProcess) {
  EXPECT_TRUE(facilities.call("plugin:process|restart").ok());
  EXPECT_TRUE(facilities.call("plugin:process|exit").ok());
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(exits, 1);
}

TEST_F(NativeFacilitiesTest, RefusesCallsOutsideTheCapability) {
  // This name is missing from the fixture's granted list, so the refusal is about permission,
  // before any question of whether the call exists.
  const auto result = facilities.call("plugin:shell|open", {{"path", "/etc/passwd"}});
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.error, "plugin:shell|open is not allowed for this window");
}

TEST_F(NativeFacilitiesTest, GrantedButUnprovidedCallsFail) {
  // This one is in the granted list, so it passes the permission check and fails at the next step.
  EXPECT_EQ(facilities.call("plugin:updater|check").error, "plugin:updater|check is not available in this build");
}

TEST_F(NativeFacilitiesTest, QmlGetsValuesAndThrownErrors) {
  QQmlEngine engine;
  QQmlComponent component(&engine);
  // Both properties are evaluated while the object is created. No resource was added in this test,
  // so id 99 is unknown, and the error reaches QML as an exception whose message is kept in
  // failure.
  component.setData(R"(
    import QtQml
    QtObject {
      required property var host
      property string version: host.invoke("plugin:app|version")
      property string failure: {
        try { host.invoke("plugin:resources|close", {rid: 99}); return "no error" }
        catch (e) { return e.message }
      }
    })",
                    QUrl());
  // The required host property must be supplied at creation, or the component yields no object.
  // The object is declared after the engine, so it is destroyed first.
  std::unique_ptr<QObject> object(
      component.createWithInitialProperties({{"host", QVariant::fromValue(&facilities)}}));
  ASSERT_TRUE(object) << component.errorString().toStdString();
  EXPECT_EQ(object->property("version").toString(), "1.5.0");
  EXPECT_EQ(object->property("failure").toString(), "resource 99 does not exist");
}

}  // namespace
}  // namespace lumaro::app::host
