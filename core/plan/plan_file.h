// Reading and checking a plan file for the plan import. Every refusal carries
// the text the user sees.
#pragma once

#include <boost/json/value.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/plan/store_plan.h"

namespace lumaro::plan {

struct PlanFileResult {
  bool ok = false;
  StorePlan plan;     // the normalised plan, when ok
  std::string error;  // the user's text, when not ok

  static PlanFileResult success(StorePlan plan) { return {true, std::move(plan), {}}; }
  static PlanFileResult failure(std::string error) { return {false, {}, std::move(error)}; }
};

// The lower-cased name ends with ".json" or the media type is "application/json".
bool isJsonMapFile(std::string_view fileName, std::string_view mediaType);

// An object with numbers planWidth and planHeight and a list gondolas.
bool looksLikePlan(const boost::json::value& value);

// The value when it looks like a plan, else its `plan` member when that does,
// else the value itself.
const boost::json::value& extractPlanPayload(const boost::json::value& value);

// Checks the payload against the import's limits and value sets (first
// failure wins) and gives the normalised plan; members of the file other than
// the plan's own are left out.
PlanFileResult parsePlanJson(const boost::json::value& value);

// A chosen file: its name, its media type (empty when unknown) and its bytes
// (nothing when it could not be read).
PlanFileResult readPlanJsonFile(std::string_view fileName, std::string_view mediaType,
                                std::optional<std::string_view> bytes);

}  // namespace lumaro::plan
