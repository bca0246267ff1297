/*
 * Owns objects under integer handles that count up from 1 and aren't reused: after closing 1, the
 * next add still gets a fresh number, so an old handle can't reach a newer object.
 */
#include "app/host/native_resources.h"

namespace lumaro::app::host {

int NativeResources::add(std::unique_ptr<QObject> object) {
  const int rid = nextRid_++;
  objects_.emplace(rid, std::move(object));
  return rid;
}

QObject* NativeResources::get(int rid) const {
  const auto it = objects_.find(rid);
  return it == objects_.end() ? nullptr : it->second.get();
}

bool NativeResources::close(int rid) { return objects_.erase(rid) > 0; }

}  // namespace lumaro::app::host
