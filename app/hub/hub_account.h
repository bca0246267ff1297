// The account state as the Hub reads it: its QML-facing members (maps and
// lists of maps) turned back into the records that the Hub's rules take.
#pragma once

#include <QVariantList>
#include <QVariantMap>
#include <vector>

#include "core/protocol/wire_records.h"

namespace lumaro::hubview {

protocol::StoreSummary storeFromVariant(const QVariantMap& store);
std::vector<protocol::StoreSummary> storesFromVariant(const QVariantList& stores);
protocol::UserProfile userFromVariant(const QVariantMap& user);
protocol::HubStats hubStatsFromVariant(const QVariantMap& stats);

}  // namespace lumaro::hubview
