// Rules shared by every write to a store: the conditional revision and the
// figures kept beside the snapshot.
#pragma once

#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>

#include "core/store/snapshot.h"
#include "server/service_data.h"

namespace lumaro::server {

// What the client sent as `expectedRevision`: nothing (absent or null), or a
// revision, which may be one that can never match (not a decimal integer,
// or beyond 64 bits).
struct ExpectedRevision {
  bool given = false;
  std::optional<std::int64_t> value;
};

ExpectedRevision readExpectedRevision(const boost::json::object& body);

// A write without an expected revision always goes through.
bool revisionMatches(const ExpectedRevision& expected, std::int64_t current);

SnapshotFacts snapshotFacts(const store::StoreSnapshot& snapshot);

}  // namespace lumaro::server
