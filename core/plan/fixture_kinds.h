// What a fixture is: its type, the shape drawn for it, which way it faces and
// its depth, with the stored texts each of those comes from.
#pragma once

#include <array>
#include <string_view>

#include "core/plan/store_plan.h"

namespace lumaro::plan {

inline constexpr std::string_view FIXTURE_TYPE_GONDOLA = "gondola";
inline constexpr std::string_view FIXTURE_TYPE_ISOLA = "isola";
inline constexpr std::string_view FIXTURE_TYPE_WALL = "wall";
inline constexpr std::array<std::string_view, 3> FIXTURE_TYPES{FIXTURE_TYPE_GONDOLA, FIXTURE_TYPE_ISOLA,
                                                               FIXTURE_TYPE_WALL};

// Stored shape names; "frigo" is the older name of "frigo1".
inline constexpr std::array<std::string_view, 6> FIXTURE_SHAPE_NAMES{"scaffale", "frigo",  "frigo1",
                                                                     "frigo2",   "frigo3", "box"};
inline constexpr std::array<std::string_view, 2> FIXTURE_SIDE_NAMES{"normal", "invert"};

// Depth of a gondola or wall stored without one, plan units.
inline constexpr double DEFAULT_FIXTURE_DEPTH = 16;

enum class FixtureShape { Scaffale, Frigo1, Frigo2, Frigo3, Box };
enum class FixtureSide { Normal, Invert };

// "scaffale", "frigo1", "frigo2", "frigo3" or "box".
std::string_view fixtureShapeName(FixtureShape shape);
std::string_view fixtureSideName(FixtureSide side);

FixtureShape resolveFixture(const Gondola& gondola);
FixtureSide resolveSide(const Gondola& gondola);

// Shapes with a model of their own; a box is a plain block.
bool isModelledFixture(FixtureShape shape);

// Gondolas and islands answer the pointer; walls and unknown types do not.
bool isPickableFixtureType(std::string_view type);

// `depth` when it is a number above 0; else `width` for an island (not a
// number when the island has none); else DEFAULT_FIXTURE_DEPTH.
double fixtureDepth(const Gondola& gondola);

}  // namespace lumaro::plan
