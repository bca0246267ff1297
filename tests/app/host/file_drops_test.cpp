/*
 * Runs a table of dropped URL lists through FileDrops and checks both answers it gives: the return
 * value of accept and the filesDropped signal. The two must agree, with one signal carrying all
 * local paths when there are some, and a refusal without any signal when there are none.
 */
#include "app/host/file_drops.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace lumaro::app::host {
namespace {

struct DropCase {
  const char* name;
  QList<QUrl> urls;
  QStringList delivered;  // empty: nothing reaches the user interface
};

class FileDropsAccept : public ::testing::TestWithParam<DropCase> {};

TEST_P(FileDropsAccept, HandsLocalFilesToTheUserInterface) {
  FileDrops drops;
  QSignalSpy spy(&drops, &FileDrops::filesDropped);
  const bool accepted = drops.accept(GetParam().urls);

  EXPECT_EQ(accepted, !GetParam().delivered.isEmpty());
  if (GetParam().delivered.isEmpty()) {
    EXPECT_EQ(spy.count(), 0);
  } else {
    // Asserted, not just expected, because reading the first signal below is invalid when none was
    // recorded.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.first().first().toStringList(), GetParam().delivered);
  }
}

// In webLinksLeftOut two URLs go in, the web one is dropped, and "/tmp/a.csv" alone is delivered.
// The case names become test names, so they must be unique and use only characters allowed there.
INSTANTIATE_TEST_SUITE_P(
    Table, FileDropsAccept,
    ::testing::Values(
        DropCase{"oneCsv", {QUrl::fromLocalFile("/home/ada/listino.csv")}, {"/home/ada/listino.csv"}},
        DropCase{"severalKeepOrder",
                 {QUrl::fromLocalFile("/tmp/b.xlsx"), QUrl::fromLocalFile("/tmp/a.csv")},
                 {"/tmp/b.xlsx", "/tmp/a.csv"}},
        DropCase{"webLinksLeftOut",
                 {QUrl("https://example.com/listino.csv"), QUrl::fromLocalFile("/tmp/a.csv")},
                 {"/tmp/a.csv"}},
        DropCase{"onlyWebLinks", {QUrl("https://example.com/listino.csv")}, {}},
        DropCase{"nothing", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumaro::app::host
