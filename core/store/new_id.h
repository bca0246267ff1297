// Ids of products, labels and departments made on this computer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumaro::store {

// Lower-case base 36, with a leading "-" for negative numbers.
std::string toBase36(std::int64_t number);

// prefix + "-" + nowMs in base 36 + "-" + a counter in base 36. The counter is
// shared by the whole program and incremented before each use, so the first
// id ends in "-1" and two ids of one millisecond still differ.
std::string newId(std::string_view prefix, std::int64_t nowMs);

}  // namespace lumaro::store
