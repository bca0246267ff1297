// lumaro-tool: the offline command line over the program's core rules.
#include <iostream>
#include <string_view>

#include <lumaro/build_config.h>

namespace {

constexpr std::string_view USAGE =
    "Usage: lumaro-tool [--help] [--version] COMMAND ...\n"
    "\n"
    "Offline command line over Lumaro's store rules: JSON in, JSON out.\n"
    "\n"
    "Options:\n"
    "  --help       show this text\n"
    "  --version    print the version\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << USAGE;
    return 1;
  }
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") {
    std::cout << USAGE;
    return 0;
  }
  if (first == "--version") {
    std::cout << lumaro::build::APP_VERSION << '\n';
    return 0;
  }
  std::cerr << "lumaro-tool: comando sconosciuto: " << first << '\n';
  return 1;
}
