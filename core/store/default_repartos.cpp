/*
 * Builds owned strings from the constant table's views, one department per row in table order.
 */
#include "core/store/default_repartos.h"

namespace lumaro::store {

std::vector<Reparto> cloneDefaultRepartos() {
  std::vector<Reparto> repartos;
  repartos.reserve(DEFAULT_REPARTOS.size());
  for (const auto& row : DEFAULT_REPARTOS) {
    repartos.push_back(Reparto{std::string(row.id), std::string(row.label), std::string(row.icon), {}});
  }
  return repartos;
}

}  // namespace lumaro::store
