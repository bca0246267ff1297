// Reading snapshot text from outside (the service, files) straight into a
// migrated snapshot. The product and label lists, which make up nearly all of
// a store, are read item by item instead of first becoming one JSON tree, so
// a store of 200,000 products needs a fraction of the memory; the result is
// the same as migrateSnapshot of parseSnapshotJson's tree.
//
// Numbers with a fraction are read exactly (the nearest double), which
// Boost.JSON 1.81's own parser does not guarantee; so text written by
// writeSnapshotText reads back as the same numbers and writes as the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/protocol/json_input.h"
#include "core/store/snapshot.h"

namespace lumaro::store {

// How deep a snapshot may nest. Design templates are kept as received, and a
// designer's layout nests deeper than the rest of a store ever does.
inline constexpr std::size_t SNAPSHOT_MAX_DEPTH = 256;
inline constexpr protocol::JsonLimits SNAPSHOT_JSON_LIMITS{.maxDepth = SNAPSHOT_MAX_DEPTH};

// Standard JSON only, within `limits` (size, depth), read as parseSnapshotJson
// reads it. None when the text is not such JSON or migrateSnapshot refuses it:
// callers report INVALID_SNAPSHOT_MESSAGE for both. Never throws.
std::optional<StoreSnapshot> readSnapshotText(std::string_view text, std::int64_t nowMs,
                                              const protocol::JsonLimits& limits = SNAPSHOT_JSON_LIMITS);

// parseJsonLimited with numbers read exactly (see above): a number beyond
// double range is refused.
protocol::JsonParseResult parseJsonExact(std::string_view text, const protocol::JsonLimits& limits = {});

// parseJsonExact, except that one bad member does not refuse a whole snapshot:
// a number beyond double range is read as an infinity of its sign, and an
// escaped UTF-16 surrogate without its partner as U+FFFD, as the JavaScript
// client reads them. The migration's member rules then drop or default such
// numbers; where a member is kept as stored, writers write null.
protocol::JsonParseResult parseSnapshotJson(std::string_view text, const protocol::JsonLimits& limits = {});

}  // namespace lumaro::store
