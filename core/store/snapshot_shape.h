// The members of a snapshot sent whole to the service, checked for their
// kind before the migration reads them. The migration fills a missing member
// with its default and drops what it cannot read, which for a member of the
// wrong kind (a catalogue that is a text, labels that are a number, a name
// that is null) would quietly replace the store's data by the default.
#pragma once

#include <boost/json/fwd.hpp>
#include <optional>
#include <string>

namespace lumaro::store {

struct SnapshotShapeError {
  std::string path;  // below the snapshot: "productsByReparto", "eslTags[3]", "productsByReparto.bakery[0].name"
  std::string what;  // in Italian: "atteso un oggetto"
};

// The first member of the wrong kind, none when every member present reads
// as the migration reads it. Missing members are fine (they take their
// defaults), and so are null for members that may be absent (`storeAvatarUrl`,
// `templateId`, `enqueuedPrices`, `updatedAt`, a product's optional texts).
// Products must be objects whose members are texts (numbers count, as their
// digits); labels and departments objects. Never throws.
std::optional<SnapshotShapeError> checkSnapshotShape(const boost::json::object& snapshot);

}  // namespace lumaro::store
