/*
 * Sets the umask before touching the disk, so the folder and later files start out closed to other
 * users, then creates the data folder or inspects the one it finds.
 */
#include "server/data_folder.h"

#include <sys/stat.h>

#include <array>
#include <iomanip>

namespace lumaro::server {
namespace fs = std::filesystem;

namespace {
constexpr auto OTHERS = fs::perms::group_all | fs::perms::others_all;
constexpr std::array<const char*, 5> OWN_FILES = {"lumaro.sqlite3", "lumaro.sqlite3-wal", "lumaro.sqlite3-shm",
                                                  "lumaro.sqlite3-journal", "secret.key"};
}  // namespace

void prepareDataFolder(const fs::path& folder, std::ostream& log) {
  ::umask(S_IRWXG | S_IRWXO);
  if (!fs::exists(folder)) {
    fs::create_directories(folder);
    // This sets the last folder only; parents made on the way have just the umask to restrict
    // them.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    return;
  }
  const auto mode = fs::status(folder).permissions();
  // A mode of 0750 leaves 0050 under the mask and warns; 0700 leaves nothing.
  if ((mode & OTHERS) != fs::perms::none) {
    log << "lumaro-service: warning: the data folder " << folder.string() << " is open to other users (mode "
        << std::oct << std::setw(4) << std::setfill('0') << static_cast<unsigned>(mode) << std::dec
        << "); it holds password hashes and tokens: chmod 700 it" << std::endl;
  }
  for (const auto* name : OWN_FILES) {
    const auto file = folder / name;
    // The umask does not reach files that already exist, so they are corrected here; missing ones
    // are skipped.
    if (fs::is_regular_file(file) && (fs::status(file).permissions() & OTHERS) != fs::perms::none) {
      // Takes off just the group and other bits: 0644 becomes 0600.
      fs::permissions(file, OTHERS, fs::perm_options::remove);
    }
  }
}

}  // namespace lumaro::server
