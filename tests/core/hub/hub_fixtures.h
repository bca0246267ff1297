// Stores for the Hub's tests: an id, a place and whether it is active.
#pragma once

#include <optional>
#include <string>

#include "core/protocol/wire_records.h"

namespace lumaro::hub {

inline protocol::StoreSummary storeAt(std::string id, std::optional<double> lat, std::optional<double> lng,
                                      bool active = true) {
  protocol::StoreSummary store;
  store.name = "Store " + id;
  store.id = std::move(id);
  store.lat = lat;
  store.lng = lng;
  store.isActive = active;
  return store;
}

}  // namespace lumaro::hub
