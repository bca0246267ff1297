// The data folder holds password hashes, sealed tokens, the service key and
// the stores' contracts: only the service's own user may read it.
#pragma once

#include <filesystem>
#include <ostream>

namespace lumaro::server {

// Makes every file the process creates from now on owner-only (0600) and
// creates the folder 0700 when it is missing. An existing folder keeps its
// mode, with a warning on `log` when other users may enter or read it; the
// service's own files in it (database, journal, key) are made owner-only.
void prepareDataFolder(const std::filesystem::path& folder, std::ostream& log);

}  // namespace lumaro::server
