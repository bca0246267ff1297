// The department list of a new store, and of a stored one that has none.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "core/store/snapshot.h"

namespace lumaro::store {

struct RepartoRow {
  std::string_view id;
  std::string_view label;
  std::string_view icon;
};

// One row: the department for products without one.
inline constexpr std::array<RepartoRow, 1> DEFAULT_REPARTOS{{{"", "Nessun reparto", "📍"}}};

// A fresh copy of DEFAULT_REPARTOS; callers never share the list itself.
std::vector<Reparto> cloneDefaultRepartos();

}  // namespace lumaro::store
