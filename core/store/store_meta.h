// What the service says about a store beside its snapshot; never stored in it.
#pragma once

#include <boost/json/fwd.hpp>
#include <string_view>

namespace lumaro::store {

enum class StationRadio { online, offline, never };

struct StoreMeta {
  bool hasBaseStation = false;
  StationRadio stationRadio = StationRadio::never;

  friend bool operator==(const StoreMeta&, const StoreMeta&) = default;
};

// Defaults for a missing answer or member: no Base Station, radio "never".
// A radio value other than "online", "offline" or "never" reads as "never".
StoreMeta storeMetaFromJson(const boost::json::value* stored);

std::string_view stationRadioText(StationRadio radio);

// The top bar's badge: "Base Station: On" while the radio is online, else
// "Base Station: Offline"; "" for a store without a Base Station.
std::string baseStationBadge(const StoreMeta& meta);

}  // namespace lumaro::store
