/*
 * Implements the ops, merge and import commands, which change a store snapshot and print the new
 * one on stdout. Each run function checks its arguments, reads its inputs, calls a core store
 * function with the context's time, and hands the result to printSnapshotWith. Bad arguments or
 * input are thrown as ToolError, which main prints before exiting with status 1, and since
 * printing comes last, such errors leave stdout empty.
 */
#include "tools/ops_commands.h"

#include <boost/json/value.hpp>
#include <cstdio>
#include <optional>
#include <string>

#include "core/store/apply_ops.h"
#include "core/store/import_effects.h"
#include "core/store/json_text_writer.h"
#include "core/store/snapshot_json.h"
#include "core/store/snapshot_merge.h"
#include "core/store/snapshot_reader.h"
#include "core/store/store_ops.h"

namespace lumaro::tool {

namespace {

namespace json = boost::json;

// Ends with a newline because --help prints the families' texts one after another.
constexpr std::string_view OPS_USAGE =
    "  ops apply SNAPSHOT OPS        the snapshot after the operations OPS (a JSON array, or an object\n"
    "                                whose member ops is one) are applied as the program applies them\n";
constexpr std::string_view MERGE_USAGE =
    "  merge BASE LOCAL FRESH        the three-way merge after a refused save (BASE may be none):\n"
    "                                {\"snapshot\",\"report\"}\n";
constexpr std::string_view IMPORT_USAGE =
    "  import products SNAPSHOT ROWS the snapshot after a catalogue import of ROWS (a JSON array, or the\n"
    "                                output of table map): {\"snapshot\",\"result\"}\n"
    "  import tags SNAPSHOT ROWS [--filter TYPE]\n"
    "                                the snapshot after a tag import of ROWS (a JSON array, or the output\n"
    "                                of tags parse): {\"snapshot\",\"result\"}\n";

// Drops the final newline, as main adds one after an error. The text must therefore end in a
// newline, or its last character is lost.
std::string usageOf(std::string_view usage) { return "usage:\n" + std::string(usage.substr(0, usage.size() - 1)); }

store::StoreSnapshot readSnapshot(std::string_view path, const ToolContext& context) {
  auto snapshot = store::readSnapshotText(InputBytes(path).bytes(), context.nowMs);
  if (!snapshot) throw ToolError(std::string(store::INVALID_SNAPSHOT_MESSAGE));
  return std::move(*snapshot);
}

// A JSON input; `what` names it in the error ("ops: invalid JSON: …").
json::value readJson(std::string_view path, std::string_view what) {
  auto parsed = store::parseJsonExact(InputBytes(path).bytes());
  if (auto* error = std::get_if<protocol::JsonParseError>(&parsed)) throw ToolError(std::string(what) + ": " + error->message);
  return std::move(std::get<json::value>(parsed));
}

// The list itself, or the named member of an object that holds it.
const json::value& listIn(const json::value& input, std::initializer_list<std::string_view> members) {
  // The result may point into input, so a temporary passed here is valid only until the end of the
  // full expression. The callers below nest the call inside the reader's for that reason.
  if (const auto* object = input.if_object()) {
    // The first name present wins. An object with none of them is returned as it is and left for
    // the reader to judge.
    for (const auto name : members) {
      if (const auto* found = object->if_contains(name)) return *found;
    }
  }
  return input;
}

// {"snapshot":…, NAME:…} and a newline on stdout, handed on in pieces.
void printSnapshotWith(const store::StoreSnapshot& snapshot, std::string_view name, const json::value& extra) {
  std::string buffer;
  buffer.reserve(std::size_t{1} << 20);
  store::JsonTextWriter out(buffer, [](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), stdout); });
  // With an empty name the snapshot is printed bare, without the wrapping object, and extra is
  // ignored.
  if (!name.empty()) {
    out.beginObject();
    out.key("snapshot");
  }
  store::writeSnapshotText(snapshot, out);
  if (!name.empty()) {
    out.key(name);
    out.value(extra);
    out.endObject();
  }
  // Added straight to the writer's buffer, so it must come after the last JSON and before
  // finish().
  buffer += '\n';
  out.finish();
  // Output may still sit in stdio's buffer; flushing here turns a failed write into an error exit.
  if (std::fflush(stdout) != 0) throw ToolError("Impossibile scrivere su stdout");
}

int runOps(Arguments args, const ToolContext& context) {
  if (args.empty() || args.front() != "apply") throw ToolError(usageOf(OPS_USAGE));
  expectArgumentCount(args, 3, "ops apply SNAPSHOT OPS");
  const auto snapshot = readSnapshot(args[1], context);
  // OPS may be the array itself or an object such as {"ops": […]}.
  const auto read = store::readStoreOps(listIn(readJson(args[2], "ops"), {"ops"}));
  if (!read.ok()) throw ToolError(read.error);
  printSnapshotWith(store::applySnapshotOpsLocal(snapshot, read.ops, context.nowMs), {}, {});
  return 0;
}

int runMerge(Arguments args, const ToolContext& context) {
  if (args.size() != 3) throw ToolError(usageOf(MERGE_USAGE));
  std::optional<store::StoreSnapshot> base;
  // The word none leaves base empty, and the merge then receives a null pointer in its place.
  if (args[0] != "none") base = readSnapshot(args[0], context);
  const auto local = readSnapshot(args[1], context);
  const auto fresh = readSnapshot(args[2], context);
  const auto merged = store::mergeSnapshotAfterConflict(base ? &*base : nullptr, local, fresh, context.nowMs);
  printSnapshotWith(merged.snapshot, "report", store::mergeReportToJson(merged.report));
  return 0;
}

int runImport(Arguments args, const ToolContext& context) {
  // With no words the command is empty, matches neither branch and ends in the usage error at the
  // bottom.
  const std::string_view command = args.empty() ? std::string_view{} : args.front();
  if (command == "products") {
    expectArgumentCount(args, 3, "import products SNAPSHOT ROWS");
    const auto snapshot = readSnapshot(args[1], context);
    // Accepts a bare array, or an object with rows or products; rows is preferred when both are
    // present.
    const auto rows = store::readProductImportRows(listIn(readJson(args[2], "rows"), {"rows", "products"}));
    if (!rows.error.empty()) throw ToolError(rows.error);
    const auto outcome = store::applyImportProductsToSnapshot(snapshot, rows.rows, context.nowMs);
    printSnapshotWith(outcome.snapshot, "result",
                      json::object{{"added", outcome.result.added},
                                   {"updated", outcome.result.updated},
                                   {"skipped", outcome.result.skipped}});
    return 0;
  }
  if (command == "tags") {
    constexpr std::string_view usage = "import tags SNAPSHOT ROWS [--filter TYPE]";
    std::optional<std::string_view> filter;
    std::vector<std::string_view> paths;
    for (std::size_t i = 1; i < args.size(); ++i) {
      // The option may stand before, between or after the paths. A --filter without a value, or a
      // second one, is taken as a path instead: "tags S R --filter" yields three paths and so the
      // usage error.
      if (args[i] == "--filter" && i + 1 < args.size() && !filter) {
        filter = args[++i];
      } else {
        paths.push_back(args[i]);
      }
    }
    if (paths.size() != 2) throw ToolError("usage: lumaro-tool " + std::string(usage));
    const auto snapshot = readSnapshot(paths[0], context);
    const auto rows = store::readTagImportRows(listIn(readJson(paths[1], "rows"), {"rows", "tags"}));
    if (!rows.error.empty()) throw ToolError(rows.error);
    // Without --filter the optional is empty, which is distinct from filtering by an empty type.
    const auto outcome = store::applyImportEslTagsToSnapshot(snapshot, rows.rows, filter, context.nowMs);
    printSnapshotWith(outcome.snapshot, "result",
                      json::object{{"added", outcome.result.added}, {"skipped", outcome.result.skipped}});
    return 0;
  }
  throw ToolError(usageOf(IMPORT_USAGE));
}

}  // namespace

// Constant-initialised, so main's table may copy them during static initialisation.
constinit const CommandFamily OPS_COMMANDS{"ops", OPS_USAGE, runOps};
constinit const CommandFamily MERGE_COMMANDS{"merge", MERGE_USAGE, runMerge};
constinit const CommandFamily IMPORT_COMMANDS{"import", IMPORT_USAGE, runImport};

}  // namespace lumaro::tool
