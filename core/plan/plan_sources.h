// Where a store plan came from (`planSource`), and which sources were drawn
// by someone rather than seeded by early versions of the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumaro::plan {

inline constexpr std::string_view PLAN_SOURCE_EMPTY = "empty";
inline constexpr std::string_view PLAN_SOURCE_FIGMA = "figma-export@1";
inline constexpr std::string_view PLAN_SOURCE_SVG = "svg-import@1";
// Plans saved by early versions, and plans without a tag once normalised.
inline constexpr std::string_view PLAN_SOURCE_LEGACY_SEED = "legacy-seed";

// Drawn in the design tool or imported from a plan file, in any version.
bool isAuthoredPlanSource(std::string_view source);
bool isAuthoredPlanSource(const std::optional<std::string>& source);

}  // namespace lumaro::plan
