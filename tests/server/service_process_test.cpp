// The executable itself: its files on disk, its limits on connections and
// slow clients, its stop.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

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

// Connections that send nothing, more of them than the process has
// descriptors: they are cut off after the header time-out, the service does
// not spin, and a real client gets its answer.
TEST(ServiceProcess, StalledConnectionsBeyondTheDescriptorLimitDoNotShutOthersOut) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
  };
  for (const auto& c : {Case{"the default cap", {}},
                        // A cap set above the descriptors: accept fails, and backs off.
                        Case{"a cap above the descriptors", {"--max-connections", "500"}}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto args = c.args;
    args.insert(args.end(), {"--data", (dir.path() / "data").string(), "--header-timeout-ms", "300"});
    ServiceProcess service({.args = args, .maxFiles = 48, .logFile = dir.path() / "log"});
    ASSERT_TRUE(service.started()) << service.log();

    std::vector<std::unique_ptr<RawConnection>> stalled;
    for (int i = 0; i < 80; ++i) stalled.push_back(std::make_unique<RawConnection>(service.port()));
    const auto cpuBefore = service.cpuTime();
    const auto started = std::chrono::steady_clock::now();
    RawConnection client(service.port());
    ASSERT_TRUE(client.send("GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    client.read(std::chrono::seconds(15), "\"ok\":true");
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(client.status(), 200) << service.log().substr(0, 2000);
    // Busy only with what the clients sent: far from a core spinning on accept.
    EXPECT_LT(service.cpuTime() - cpuBefore, std::chrono::duration_cast<std::chrono::milliseconds>(waited) / 2 +
                                                 std::chrono::milliseconds(200));
    // The stalled ones were cut off.
    for (auto& connection : stalled) connection->read(std::chrono::seconds(3));
    EXPECT_TRUE(std::all_of(stalled.begin(), stalled.end(), [](const auto& connection) { return connection->closed(); }));
  }
}

// A stop ends within a few seconds whatever the clients are doing: a body
// trickling in, an event stream, a kept-alive idle connection.
TEST(ServiceProcess, AStopEndsWithinSecondsWhateverTheClientsDo) {
  TempDir dir;
  ServiceProcess service({.args = {"--data", (dir.path() / "data").string(), "--demo"}, .maxFiles = {}, .logFile = dir.path() / "log"});
  ASSERT_TRUE(service.started()) << service.log();
  Client owner(service.port());
  ASSERT_EQ(owner.login("demo", "lumaro-demo").status, 200);
  const auto milano = storeIdIn(owner, "Milano");
  EventReader stream(service.port(), milano, owner.token);
  ASSERT_EQ(stream.status, 200);
  RawConnection trickling(service.port());
  ASSERT_TRUE(trickling.send(requestHead("POST", "/api/auth/login", 1000) + "{\"user"));

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(service.terminate(std::chrono::seconds(8)), 0) << service.log();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_NE(service.log().find("lumaro-service: stopped"), std::string::npos);
}

}  // namespace
}  // namespace lumaro::server
