// The Hub map while a store is open over it: it steps back a little when the
// store opens and returns when it closes. Entering a store from the map.
#pragma once

#include <optional>

#include "core/protocol/wire_records.h"

namespace lumaro::hub {

inline constexpr double HUB_ENTER_ZOOM_DELTA = 0.45;
// Runs even when reduced motion is asked: it tells the user where they are.
inline constexpr int HUB_STORE_ZOOM_MS = 420;

// Only an active store is entered, and only while no store is open or closing.
bool hubCanEnterStore(const protocol::StoreSummary& store, bool storeOpen, bool storeClosing);

// The zoom remembered while a store is open; the map keeps one.
struct HubStoreZoomMemory {
  std::optional<double> remembered;
  bool returning = false;
};

// Called whenever the store session's state changes. A store opening (open,
// not closing) is remembered once and eases to max(1, zoom − 0.45); a store
// starting to close eases back to the remembered zoom, once (and out again
// if the store stays open after all); with no store open or closing the zoom
// is forgotten. Gives the zoom to ease to, if any.
std::optional<double> followStoreSession(HubStoreZoomMemory& memory, bool storeOpen, bool storeClosing,
                                         double currentZoom);

}  // namespace lumaro::hub
