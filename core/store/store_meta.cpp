/*
 * Turns the service's answer about a store into a StoreMeta, and that into display text. Reading
 * cannot refuse an answer: each member is taken only when its kind fits, and otherwise keeps the
 * default it started with.
 */
#include "core/store/store_meta.h"

#include <boost/json/value.hpp>

namespace lumaro::store {

StoreMeta storeMetaFromJson(const boost::json::value* stored) {
  StoreMeta meta;
  const auto* object = stored == nullptr ? nullptr : stored->if_object();
  if (object == nullptr) return meta;
  if (const auto* hasStation = object->if_contains("hasBaseStation"); hasStation != nullptr && hasStation->is_bool()) {
    meta.hasBaseStation = hasStation->get_bool();
  }
  if (const auto* radio = object->if_contains("stationRadio"); radio != nullptr && radio->is_string()) {
    if (radio->get_string() == "online") meta.stationRadio = StationRadio::online;
    if (radio->get_string() == "offline") meta.stationRadio = StationRadio::offline;
  }
  return meta;
}

std::string_view stationRadioText(StationRadio radio) {
  switch (radio) {
    case StationRadio::online:
      return "online";
    case StationRadio::offline:
      return "offline";
    // Leaves the switch for the return below, which also covers a value outside the enum.
    case StationRadio::never:
      break;
  }
  return "never";
}

std::string baseStationBadge(const StoreMeta& meta) {
  if (!meta.hasBaseStation) return {};
  return meta.stationRadio == StationRadio::online ? "Base Station: On" : "Base Station: Offline";
}

}  // namespace lumaro::store
