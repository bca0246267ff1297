// lumaro-tool: the offline command line over the program's core rules.
#include <array>
#include <chrono>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <lumaro/build_config.h>

#include "core/protocol/iso8601.h"
#include "tools/commands.h"
#include "tools/ops_commands.h"
#include "tools/plan_commands.h"
#include "tools/price_commands.h"
#include "tools/snapshot_commands.h"
#include "tools/table_commands.h"

namespace {

using lumaro::tool::CommandFamily;

// Families add themselves here.
const std::array<CommandFamily, 9> FAMILIES{
    lumaro::tool::PRICE_COMMANDS,
    lumaro::tool::PLAN_COMMANDS,
    lumaro::tool::SNAPSHOT_COMMANDS,
    lumaro::tool::TABLE_COMMANDS,
    lumaro::tool::PRICES_COMMANDS,
    lumaro::tool::TAGS_COMMANDS,
    lumaro::tool::OPS_COMMANDS,
    lumaro::tool::MERGE_COMMANDS,
    lumaro::tool::IMPORT_COMMANDS,
};

void printUsage(std::ostream& out) {
  out << "Usage: lumaro-tool [--now ISO-8601] COMMAND ...\n"
         "\n"
         "Offline command line over Lumaro's store rules: JSON in, compact JSON out.\n"
         "Errors go to stderr with exit status 1.\n"
         "\n"
         "Commands:\n";
  // The usage texts are printed with nothing between them, so each must end with its own newline.
  for (const auto& family : FAMILIES) out << family.usage;
  out << "\nOptions:\n"
         "  --now ISO-8601   fix the clock of every command\n"
         "  --help           show this text\n"
         "  --version        print the version\n";
}

// Milliseconds since the Unix epoch, the unit that --now is turned into as well.
std::int64_t systemNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  // The views point into argv, which lives as long as the program, so no text is copied.
  std::vector<std::string_view> args(argv + 1, argv + argc);
  lumaro::tool::ToolContext context{systemNowMs()};

  // Help and version are recognised only as the first word and answered before --now is read.
  if (!args.empty() && (args.front() == "--help" || args.front() == "-h")) {
    printUsage(std::cout);
    return 0;
  }
  if (!args.empty() && args.front() == "--version") {
    std::cout << lumaro::build::APP_VERSION << '\n';
    return 0;
  }
  // --now may stand anywhere on the line.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--now") continue;
    // A --now at the end of the line is treated like an unreadable time: both leave nullopt and
    // exit with 1.
    const auto now = i + 1 < args.size() ? lumaro::protocol::parseIso8601(args[i + 1]) : std::nullopt;
    if (!now) {
      std::cerr << "--now: expected an ISO-8601 time\n";
      return 1;
    }
    context.nowMs = *now;
    const auto at = args.begin() + static_cast<std::ptrdiff_t>(i);
    // Removes the option and its value, so "price --now T parse 3,49" reaches the family as "parse
    // 3,49". The loop stops here, since erasing shifts the words; a second --now would stay among
    // the arguments.
    args.erase(at, at + 2);
    break;
  }

  // Also reached when --now and its time were the only words. This usage goes to stderr with
  // status 1, unlike --help.
  if (args.empty()) {
    printUsage(std::cerr);
    return 1;
  }
  for (const auto& family : FAMILIES) {
    if (family.name != args.front()) continue;
    try {
      // The family gets the words after its own name. They are a view of args, which must not
      // change from here on.
      return family.run(lumaro::tool::Arguments(args).subspan(1), context);
    } catch (const lumaro::tool::ToolError& error) {
      // A ToolError's text is complete as it stands; other exceptions get the program's name in
      // front.
      std::cerr << error.what() << '\n';
      return 1;
    } catch (const std::exception& error) {
      std::cerr << "lumaro-tool: " << error.what() << '\n';
      return 1;
    }
  }
  std::cerr << "lumaro-tool: unknown command " << args.front() << "\n\n";
  printUsage(std::cerr);
  return 1;
}
