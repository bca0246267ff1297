/*
 * Checks the files built into the application: which paths exist, what is served for known and
 * unknown ones, and that the release feeds and fonts are usable. The tests take their files from a
 * real host context, so they exercise the embedded content itself and need updating when it
 * changes, for example at a new release version.
 */
#include "app/host/builtin_files.h"

#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "app/host/builtin_fonts.h"
#include "app/host/host_context.h"

namespace lumaro::app::host {
namespace {

class BuiltinFilesTest : public ::testing::Test {
 protected:
  // Built anew for each test, since the framework creates one fixture object per test.
  const BuiltinFiles files = buildHostContext().files;
};

TEST_F(BuiltinFilesTest, HoldsTheEntryViewFontsImagesAndReleaseFeeds) {
  for (const auto* path :
       {"/index.qml", "/favicon.svg", "/assets/images/logo.svg", "/desktop/latest.json",
        "/desktop/latest.json.example", "/desktop/changelog.json", "/assets/fonts/Roboto-Regular.ttf",
        "/assets/fonts/Roboto-Italic.ttf", "/assets/fonts/Roboto-Medium.ttf",
        "/assets/fonts/PTSerif-Regular.ttf", "/assets/fonts/PTSerif-Italic.ttf",
        "/assets/fonts/LICENSE-roboto-unhinted.txt", "/assets/fonts/LICENSE-paratype.txt"}) {
    // The path is printed on failure, because the loop would otherwise not show which file is
    // missing.
    EXPECT_TRUE(files.contains(path)) << path;
  }
}

TEST_F(BuiltinFilesTest, RootAndUnknownPathsServeTheEntryView) {
  // Application routes and a missing script are treated alike: the reply carries the entry view's
  // own path and type, not an error.
  for (const auto* request : {"/", "/login", "/hub", "/store/0b5f2c1e-7a34-4d0e-9a51-3f2e8d7c6b5a", "/nope.js"}) {
    const auto response = files.serve(request);
    EXPECT_EQ(response.path, "/index.qml") << request;
    EXPECT_EQ(response.contentType, "text/x-qml; charset=utf-8") << request;
    EXPECT_TRUE(response.body.contains("ApplicationWindow")) << request;
  }
}

TEST_F(BuiltinFilesTest, ServesFilesWithTheirBytesAndType) {
  const auto svg = files.serve("/favicon.svg");
  EXPECT_EQ(svg.contentType, "image/svg+xml");
  EXPECT_TRUE(svg.body.startsWith("<svg"));
  ASSERT_EQ(svg.headers.size(), 1);

  const auto font = files.serve("/assets/fonts/PTSerif-Regular.ttf");
  EXPECT_EQ(font.contentType, "font/ttf");
  // A loose lower bound: it catches an empty or cut-off font without tying the test to one exact
  // size.
  EXPECT_GT(font.body.size(), 10000);
}

TEST_F(BuiltinFilesTest, ReleaseFeedCopyHasTheFeedMembers) {
  // Invalid JSON gives an empty object here, so a damaged feed shows up as failed member checks
  // below, not as a crash.
  const auto feed = QJsonDocument::fromJson(files.serve("/desktop/latest.json").body).object();
  EXPECT_EQ(feed.value("version").toString(), "1.5.0");
  EXPECT_TRUE(feed.value("notes").isString());
  EXPECT_TRUE(feed.value("pub_date").isString());
  const auto windows = feed.value("platforms").toObject().value("windows-x86_64").toObject();
  EXPECT_TRUE(windows.value("url").isString());
  EXPECT_TRUE(windows.value("signature").isString());

  const auto changelog = QJsonDocument::fromJson(files.serve("/desktop/changelog.json").body).object();
  const auto first = changelog.value("entries").toArray().first().toObject();
  // The changelog writes its version with a leading "v", unlike the feed above, so the two strings
  // must be changed separately.
  EXPECT_EQ(first.value("version").toString(), "v1.5.0");
  EXPECT_FALSE(first.value("items").toArray().isEmpty());
}

TEST_F(BuiltinFilesTest, RegistersRobotoAndPtSerif) {
  const auto families = registerBuiltinFonts(files);
  EXPECT_TRUE(families.contains("Roboto"));
  EXPECT_TRUE(families.contains("PT Serif"));
  // Font databases differ in how they list the medium weight: as a style of Roboto or as a family
  // of its own. Either one is accepted.
  EXPECT_TRUE(QFontDatabase::styles("Roboto").contains("Medium") ||
              QFontDatabase::families().contains("Roboto Medium"));
}

}  // namespace
}  // namespace lumaro::app::host
