/*
 * Runs the plan commands: the first argument picks the branch, which checks the argument count,
 * calls the plan library and prints one JSON value. Plans from files arrive by two routes: as
 * stored JSON that is parsed and normalised, where bad JSON throws, or through the import's own
 * reader, which reports a bad file in its result. The merge uses both, the first for the current
 * plan and the second for the incoming one.
 */
#include "tools/plan_commands.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <optional>
#include <string>

#include "core/plan/normalize_plan.h"
#include "core/plan/plan_file.h"
#include "core/plan/plan_merge.h"
#include "core/plan/sample_plan.h"

namespace lumaro::tool {

namespace {

constexpr std::string_view USAGE =
    "  plan normalize FILE|-         the stored plan in FILE, normalised\n"
    "  plan sample                   the built-in sample plan\n"
    "  plan check FILE               a plan file as the import reads it: {\"ok\":true,\"plan\":P} or\n"
    "                                {\"ok\":false,\"error\":E}\n"
    "  plan merge CURRENT INCOMING   the plan file INCOMING keeping the departments of CURRENT's fixtures\n";

constexpr std::string_view INVALID_JSON = "JSON non valido";

// A plan file the way the import reads it: by name, with no media type.
plan::PlanFileResult readPlanFile(std::string_view path) {
  // Stays empty when reading fails, so an unreadable file still goes to readPlanJsonFile and the
  // failure is handled as a result, not as an exception.
  std::optional<std::string> bytes;
  try {
    bytes = readInput(path);
  } catch (const ToolError&) {
    // The import reports an unreadable file in its own words.
  }
  return plan::readPlanJsonFile(path, {}, bytes ? std::optional<std::string_view>(*bytes) : std::nullopt);
}

int runPlan(Arguments args, const ToolContext&) {
  const std::string_view command = args.empty() ? std::string_view{} : args.front();
  if (command == "normalize") {
    expectArgumentCount(args, 2, "plan normalize FILE|-");
    printJson(plan::planToJson(plan::normalizePlan(readJsonInput(args[1], INVALID_JSON))));
    return 0;
  }
  if (command == "sample") {
    expectArgumentCount(args, 1, "plan sample");
    printJson(plan::planToJson(plan::createSamplePlan()));
    return 0;
  }
  if (command == "check") {
    expectArgumentCount(args, 2, "plan check FILE");
    const auto result = readPlanFile(args[1]);
    boost::json::object out;
    // A refused file is still an answer here: its error goes into the JSON and the command returns
    // 0.
    out["ok"] = result.ok;
    if (result.ok) out["plan"] = plan::planToJson(result.plan);
    else out["error"] = result.error;
    printJson(out);
    return 0;
  }
  if (command == "merge") {
    expectArgumentCount(args, 3, "plan merge CURRENT INCOMING");
    const auto current = plan::normalizePlan(readJsonInput(args[1], INVALID_JSON));
    const auto incoming = readPlanFile(args[2]);
    // Unlike check, merge has nothing to print without a valid incoming plan, so the same error
    // ends the command.
    if (!incoming.ok) throw ToolError(incoming.error);
    printJson(plan::planToJson(plan::mergePlanPreservingAssignments(current, incoming.plan)));
    return 0;
  }
  throw ToolError("usage:\n" + std::string(USAGE.substr(0, USAGE.size() - 1)));
}

}  // namespace

// Constant-initialised, so main's table may copy it during static initialisation.
constinit const CommandFamily PLAN_COMMANDS{"plan", USAGE, runPlan};

}  // namespace lumaro::tool
