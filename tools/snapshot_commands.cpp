/*
 * Reads, converts or creates a store snapshot and streams it to stdout as JSON. Input is read with
 * the context's clock, then either written as a snapshot or first turned into its wire value; the
 * default command builds its snapshot from the arguments and reads no file. All three print
 * through one helper.
 */
#include "tools/snapshot_commands.h"

#include <cstdio>
#include <optional>
#include <string>

#include "core/store/default_snapshot.h"
#include "core/store/json_text_writer.h"
#include "core/store/snapshot_json.h"
#include "core/store/snapshot_reader.h"
#include "core/store/snapshot_wire.h"

namespace lumaro::tool {

namespace {

constexpr std::string_view USAGE =
    "  snapshot migrate FILE|-       the snapshot as the program reads it (migrated)\n"
    "  snapshot wire FILE|-          the migrated snapshot as it is sent to the service\n"
    "  snapshot default STORE_ID STORE_NAME PLAN_NAME [--demo]\n"
    "                                a new store's snapshot, with the demo catalogue on --demo\n";

store::StoreSnapshot readSnapshot(std::string_view path, const ToolContext& context) {
  const InputBytes input(path);
  auto snapshot = store::readSnapshotText(input.bytes(), context.nowMs);
  if (!snapshot) throw ToolError(std::string(store::INVALID_SNAPSHOT_MESSAGE));
  // The object inside the optional is not a local variable that return would move by itself;
  // without std::move the whole snapshot would be copied.
  return std::move(*snapshot);
}

// Compact JSON and a newline on stdout, handed on in pieces from one buffer.
template <class Write>
void printStreamed(Write write) {
  // The writer works on this buffer, so it is declared first and outlives the writer.
  std::string buffer;
  buffer.reserve(std::size_t{1} << 20);
  store::JsonTextWriter out(buffer, [](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), stdout); });
  write(out);
  // Added to the writer's own buffer after the last value, so it must come before finish() for the
  // newline to go out with the rest.
  buffer += '\n';
  out.finish();
  if (std::fflush(stdout) != 0) throw ToolError("Impossibile scrivere su stdout");
}

int runSnapshot(Arguments args, const ToolContext& context) {
  const std::string_view command = args.empty() ? std::string_view{} : args.front();
  if (command == "migrate") {
    expectArgumentCount(args, 2, "snapshot migrate FILE|-");
    const auto snapshot = readSnapshot(args[1], context);
    printStreamed([&](store::JsonTextWriter& out) { store::writeSnapshotText(snapshot, out); });
    return 0;
  }
  if (command == "wire") {
    expectArgumentCount(args, 2, "snapshot wire FILE|-");
    const auto wire = store::snapshotForApiWire(readSnapshot(args[1], context));
    printStreamed([&](store::JsonTextWriter& out) { out.value(wire); });
    return 0;
  }
  if (command == "default") {
    // args counts the command word, so default takes four words, or five when the last is exactly
    // --demo. Five words with another ending leave demo false and fail the count check.
    const bool demo = args.size() == 5 && args[4] == "--demo";
    if (!demo) expectArgumentCount(args, 4, "snapshot default STORE_ID STORE_NAME PLAN_NAME [--demo]");
    const auto snapshot =
        store::createDefaultSnapshot(args[1], args[2], args[3], {.loadDemoData = demo}, context.nowMs);
    printStreamed([&](store::JsonTextWriter& out) { store::writeSnapshotText(snapshot, out); });
    return 0;
  }
  throw ToolError("usage:\n" + std::string(USAGE.substr(0, USAGE.size() - 1)));
}

}  // namespace

// Constant-initialised, so main's table may copy it during static initialisation.
constinit const CommandFamily SNAPSHOT_COMMANDS{"snapshot", USAGE, runSnapshot};

}  // namespace lumaro::tool
