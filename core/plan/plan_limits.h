// What a plan file may hold to be accepted by the plan import.
#pragma once

#include <cstddef>

namespace lumaro::plan {

inline constexpr std::size_t MAX_GONDOLAS = 500;
inline constexpr std::size_t MAX_DOORS = 32;
inline constexpr double MAX_PLAN_SIZE = 10000;  // planWidth and planHeight, plan units

}  // namespace lumaro::plan
