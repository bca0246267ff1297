// The executable itself: its files on disk.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "service_harness.h"
#include "service_process.h"

namespace lumaro::server {
namespace {
using namespace lumaro::server::testing;
namespace fs = std::filesystem;

unsigned modeOf(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

TEST(ServiceProcess, TheDataFolderAndItsFilesAreTheOwnersOnly) {
  TempDir dir;
  const auto data = dir.path() / "data";
  {
    ServiceProcess service({.args = {"--data", data.string(), "--demo"}, .maxFiles = {}, .logFile = dir.path() / "log"});
    ASSERT_TRUE(service.started()) << service.log();
    Client owner(service.port());
    ASSERT_EQ(owner.login("demo", "lumaro-demo").status, 200);  // the database has been written
    EXPECT_EQ(modeOf(data), 0700u);
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(data)) {
      EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
      ++files;
    }
    EXPECT_GE(files, 2u);  // the database and the key, at least
    EXPECT_EQ(service.log().find("warning"), std::string::npos) << service.log();
    ASSERT_EQ(service.terminate(std::chrono::seconds(10)), 0);
  }

  // A folder left open by an older version: a warning, and the database closed to others.
  fs::permissions(data, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  fs::permissions(data / "lumaro.sqlite3", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                               fs::perms::others_read);
  ServiceProcess again({.args = {"--data", data.string()}, .maxFiles = {}, .logFile = dir.path() / "log2"});
  ASSERT_TRUE(again.started()) << again.log();
  EXPECT_NE(again.log().find("warning: the data folder " + data.string() + " is open to other users (mode 0755)"),
            std::string::npos)
      << again.log();
  EXPECT_EQ(modeOf(data / "lumaro.sqlite3"), 0600u);
}

}  // namespace
}  // namespace lumaro::server
