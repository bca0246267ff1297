/*
 * Decides whether a store may be entered and which zoom, if any, the map should ease to. The
 * caller keeps the memory between calls, so repeating the same state gives no second zoom.
 */
#include "core/hub/hub_store_zoom.h"

#include <algorithm>

#include "core/hub/hub_map_view.h"

namespace lumaro::hub {

bool hubCanEnterStore(const protocol::StoreSummary& store, bool storeOpen, bool storeClosing) {
  return store.isActive && !storeOpen && !storeClosing;
}

std::optional<double> followStoreSession(HubStoreZoomMemory& memory, bool storeOpen, bool storeClosing,
                                         double currentZoom) {
  // Checked first, so closing wins even while storeOpen is still true.
  if (storeClosing) {
    if (!memory.remembered || memory.returning) return std::nullopt;
    memory.returning = true;
    return memory.remembered;
  }
  if (!storeOpen) {
    memory = {};
    return std::nullopt;
  }
  if (memory.remembered && !memory.returning) return std::nullopt;
  // A close that was called off (the user chose to stay) steps back out again.
  if (!memory.remembered) memory.remembered = currentZoom;
  memory.returning = false;
  // Starts from the remembered zoom, not the current one, so a called-off close cannot step out
  // twice: 6.4 gives 5.95, and 1.2 stops at the minimum.
  return std::max(HUB_MAP_MIN_ZOOM, *memory.remembered - HUB_ENTER_ZOOM_DELTA);
}

}  // namespace lumaro::hub
