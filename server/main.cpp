// lumaro-service: the store service the desktop program talks to.
#include <iostream>
#include <string_view>

#include <lumaro/build_config.h>

namespace {

constexpr std::string_view USAGE =
    "Usage: lumaro-service [--help] [--version]\n"
    "\n"
    "Lumaro's store service: accounts, stores, snapshots and their live events.\n"
    "\n"
    "Options:\n"
    "  --help       show this text\n"
    "  --version    print the version\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << USAGE;
      return 0;
    }
    if (arg == "--version") {
      std::cout << lumaro::build::APP_VERSION << '\n';
      return 0;
    }
    std::cerr << "lumaro-service: unknown option " << arg << "\n\n" << USAGE;
    return 1;
  }
  std::cerr << "lumaro-service: nothing to serve yet\n";
  return 1;
}
