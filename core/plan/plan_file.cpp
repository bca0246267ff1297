/*
 * Takes a plan file from raw bytes to a normalised plan, stopping at the first refusal.
 * readPlanJsonFile tests name and media type, strips a byte-order mark and parses; parsePlanJson
 * then finds the payload, has checkPlan validate it, copies the plan's own members with
 * importedPlan and hands them to normalizePlan. The order matters: importedPlan relies on members
 * that checkPlan has proved present. The checkers return the user's text on failure and nothing on
 * success.
 */
#include "core/plan/plan_file.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <algorithm>
#include <array>
#include <cmath>

#include "core/plan/fixture_kinds.h"
#include "core/plan/normalize_plan.h"
#include "core/plan/plan_limits.h"
#include "core/plan/plan_sources.h"
#include "core/protocol/json_input.h"
#include "core/store/price.h"

namespace lumaro::plan {
namespace {

namespace json = boost::json;

constexpr std::string_view JSON_MEDIA_TYPE = "application/json";
constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr std::array<std::string_view, 4> DOOR_WALLS{"n", "s", "e", "w"};
// Checked in this order, so the first bad one is the one reported. A fixture's depth is not among
// them; fixtureDepth has a fallback for it.
constexpr std::array<std::string_view, 5> FIXTURE_NUMBER_FIELDS{"cx", "cy", "width", "rotation", "elevation"};

bool endsWithJson(std::string_view name) {
  constexpr std::string_view SUFFIX = ".json";
  // Without this, the subtraction below would step before the start of a short name.
  if (name.size() < SUFFIX.size()) return false;
  // Only A to Z are folded, so "MAP.JSON" matches; the suffix itself must stay lower case.
  return std::equal(SUFFIX.begin(), SUFFIX.end(), name.end() - static_cast<std::ptrdiff_t>(SUFFIX.size()),
                    [](char expected, char c) { return expected == (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
}

// The member when it is a finite number; the parser reads 1e400 as infinity.
const json::value* numberMember(const json::object& object, std::string_view key) {
  const auto* member = object.if_contains(key);
  // is_number comes first because to_number throws for other kinds of value.
  return member != nullptr && member->is_number() && std::isfinite(member->to_number<double>()) ? member : nullptr;
}

bool isPlanSize(const json::object& object, std::string_view key) {
  const auto* member = numberMember(object, key);
  if (member == nullptr) return false;
  const double size = member->to_number<double>();
  // 0 and negative sizes are refused; MAX_PLAN_SIZE itself is allowed.
  return size > 0 && size <= MAX_PLAN_SIZE;
}

bool isNonBlankText(const json::value* value) {
  return value != nullptr && value->is_string() && !store::trimWhitespace(value->get_string()).empty();
}

// Exact match, case included: "Gondola" is not "gondola".
template <std::size_t N>
bool isOneOf(const json::value* value, const std::array<std::string_view, N>& allowed) {
  if (value == nullptr || !value->is_string()) return false;
  const std::string_view text = value->get_string();
  return std::find(allowed.begin(), allowed.end(), text) != allowed.end();
}

template <std::size_t N>
bool isAbsentOrOneOf(const json::object& object, std::string_view key, const std::array<std::string_view, N>& allowed) {
  // A member that is present but null is refused, since null is not a string.
  const auto* member = object.if_contains(key);
  return member == nullptr || isOneOf(member, allowed);
}

// Indexes count from 0, so the fourth fixture gives "gondolas[3]".
std::string at(std::string_view list, std::size_t index) { return std::string(list) + "[" + std::to_string(index) + "]"; }

std::optional<std::string> checkFixture(const json::value& entry, std::size_t index) {
  const auto* fixture = entry.if_object();
  if (fixture == nullptr) return at("gondolas", index) + ": oggetto atteso";
  const auto invalid = [&](std::string_view field) { return at("gondolas", index) + "." + std::string(field) + " non valido"; };
  if (!isNonBlankText(fixture->if_contains("id"))) return invalid("id");
  if (!isOneOf(fixture->if_contains("type"), FIXTURE_TYPES)) return invalid("type");
  for (const auto field : FIXTURE_NUMBER_FIELDS) {
    if (numberMember(*fixture, field) == nullptr) return invalid(field);
  }
  if (!isAbsentOrOneOf(*fixture, "fixture", FIXTURE_SHAPE_NAMES)) return invalid("fixture");
  if (!isAbsentOrOneOf(*fixture, "side", FIXTURE_SIDE_NAMES)) return invalid("side");
  return std::nullopt;
}

std::optional<std::string> checkDoor(const json::value& entry, std::size_t index) {
  const auto* door = entry.if_object();
  if (door == nullptr) return at("doors", index) + ": oggetto atteso";
  const auto invalid = [&](std::string_view field) { return at("doors", index) + "." + std::string(field) + " non valido"; };
  if (!isNonBlankText(door->if_contains("id"))) return invalid("id");
  if (!isOneOf(door->if_contains("wall"), DOOR_WALLS)) return invalid("wall");
  if (numberMember(*door, "offset") == nullptr) return invalid("offset");
  return std::nullopt;
}

std::optional<std::string> checkPlan(const json::object& plan) {
  if (!isPlanSize(plan, "planWidth")) return "planWidth non valido";
  if (!isPlanSize(plan, "planHeight")) return "planHeight non valido";
  const auto* gondolas = plan.if_contains("gondolas");
  if (gondolas == nullptr || !gondolas->is_array()) return "gondolas deve essere un array";
  // The counts are checked before the entries, so an oversized list is refused without walking it.
  if (gondolas->get_array().size() > MAX_GONDOLAS) return "troppe gondole (max " + std::to_string(MAX_GONDOLAS) + ")";
  const auto* doors = plan.if_contains("doors");
  // The list may be missing, but "doors": null is refused.
  if (doors != nullptr && !doors->is_array()) return "doors deve essere un array";
  if (doors != nullptr && doors->get_array().size() > MAX_DOORS) {
    return "troppe porte (max " + std::to_string(MAX_DOORS) + ")";
  }
  for (std::size_t index = 0; index < gondolas->get_array().size(); ++index) {
    if (auto error = checkFixture(gondolas->get_array()[index], index)) return error;
  }
  if (doors != nullptr) {
    for (std::size_t index = 0; index < doors->get_array().size(); ++index) {
      if (auto error = checkDoor(doors->get_array()[index], index)) return error;
    }
  }
  return std::nullopt;
}

// Only the plan's own members are taken from the file.
json::object importedPlan(const json::object& file) {
  json::object plan;
  // at() throws for a missing key, so checkPlan has to pass first.
  plan.emplace("planWidth", file.at("planWidth"));
  plan.emplace("planHeight", file.at("planHeight"));
  plan.emplace("gondolas", file.at("gondolas"));
  const auto* doors = file.if_contains("doors");
  plan.emplace("doors", doors != nullptr ? *doors : json::array());
  // An unusable version is left out rather than refused, and normalizePlan then sets
  // DEFAULT_PLAN_VERSION.
  if (const auto* version = numberMember(file, "version")) plan.emplace("version", *version);
  const auto* source = file.if_contains("planSource");
  const std::string_view trimmed =
      source != nullptr && source->is_string() ? store::trimWhitespace(source->get_string()) : std::string_view();
  // Filled in here because normalizePlan would label a plan without a source
  // PLAN_SOURCE_LEGACY_SEED.
  plan.emplace("planSource", trimmed.empty() ? PLAN_SOURCE_SVG : trimmed);
  return plan;
}

}  // namespace

bool isJsonMapFile(std::string_view fileName, std::string_view mediaType) {
  return endsWithJson(fileName) || mediaType == JSON_MEDIA_TYPE;
}

bool looksLikePlan(const json::value& value) {
  const auto* object = value.if_object();
  if (object == nullptr) return false;
  const auto* gondolas = object->if_contains("gondolas");
  // Looser than checkPlan: a planWidth of -5 passes here and is refused later with its own
  // message.
  return numberMember(*object, "planWidth") != nullptr && numberMember(*object, "planHeight") != nullptr &&
         gondolas != nullptr && gondolas->is_array();
}

// Returns a reference into the argument, not a copy, so the argument must outlive its use.
const json::value& extractPlanPayload(const json::value& value) {
  if (looksLikePlan(value)) return value;
  if (const auto* object = value.if_object()) {
    const auto* inner = object->if_contains("plan");
    if (inner != nullptr && looksLikePlan(*inner)) return *inner;
  }
  // Neither form fits, so the outer value goes on and parsePlanJson can say what is wrong with it.
  return value;
}

PlanFileResult parsePlanJson(const json::value& value) {
  const auto* plan = extractPlanPayload(value).if_object();
  if (plan == nullptr) return PlanFileResult::failure("JSON non valido: atteso un oggetto piano");
  if (auto error = checkPlan(*plan)) return PlanFileResult::failure(std::move(*error));
  return PlanFileResult::success(normalizePlan(json::value(importedPlan(*plan))));
}

PlanFileResult readPlanJsonFile(std::string_view fileName, std::string_view mediaType,
                                std::optional<std::string_view> bytes) {
  // An unknown type is let through: "map.txt" with no type goes on to the parser, with
  // "text/plain" it is refused, and "map.json" passes whatever its type.
  if (!endsWithJson(fileName) && !mediaType.empty() && mediaType != JSON_MEDIA_TYPE) {
    return PlanFileResult::failure("Solo file JSON (.json)");
  }
  if (!bytes) return PlanFileResult::failure("Impossibile leggere il file");
  std::string_view text = *bytes;
  // Editors often save UTF-8 with a byte-order mark; it is not part of the JSON.
  if (text.starts_with(UTF8_BOM)) text.remove_prefix(UTF8_BOM.size());
  auto parsed = protocol::parseJsonLimited(text);
  // Anything but a json::value in the result means the parse failed; the pointer refers into
  // parsed, which lives until the return.
  const auto* value = std::get_if<json::value>(&parsed);
  if (value == nullptr) return PlanFileResult::failure("JSON non valido");
  return parsePlanJson(*value);
}

}  // namespace lumaro::plan
