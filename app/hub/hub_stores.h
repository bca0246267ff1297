// A list of the account's stores as one value, handed from the Hub screen
// to the map through QML.
#pragma once

#include <QMetaType>
#include <QtQml/qqmlregistration.h>
#include <vector>

#include "core/protocol/wire_records.h"

namespace lumaro::app::hub {

struct HubStores {
  Q_GADGET
  QML_VALUE_TYPE(hubStores)

 public:
  std::vector<protocol::StoreSummary> list;

  friend bool operator==(const HubStores& a, const HubStores& b) { return a.list == b.list; }
  friend bool operator!=(const HubStores& a, const HubStores& b) { return !(a == b); }
};

}  // namespace lumaro::app::hub
