// What must hold for every text offered as a store snapshot, whatever its
// bytes. Shared by the libFuzzer harness and the randomized unit test.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <variant>

#include "core/protocol/json_input.h"
#include "core/store/migrate_snapshot.h"
#include "core/store/new_id.h"
#include "core/store/snapshot_json.h"
#include "core/store/snapshot_reader.h"
#include "core/store/snapshot_wire.h"

namespace lumaro::fuzz {

// The clock of every check: 2026-01-01T00:00:00Z.
inline constexpr std::int64_t SNAPSHOT_CHECK_NOW_MS = 1'767'225'600'000;
inline constexpr protocol::JsonLimits SNAPSHOT_CHECK_LIMITS{.maxBytes = std::size_t{1} << 20, .maxDepth = 64};

// Product ids made during a check differ only in their counter; this writes
// every such id with the counter replaced by "#", so two readings compare.
inline std::string withoutNewIdCounters(std::string text) {
  const std::string prefix = "\"prod-" + store::toBase36(SNAPSHOT_CHECK_NOW_MS) + "-";
  for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
    const std::size_t start = at + prefix.size();
    std::size_t end = start;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || (text[end] >= 'a' && text[end] <= 'z'))) {
      ++end;
    }
    if (end < text.size() && text[end] == '"') text.replace(start, end - start, "#");
  }
  return text;
}

// An empty string when every invariant holds for `input`, else the first broken one.
inline std::string checkSnapshotInvariants(std::string_view input) {
  using namespace lumaro::store;
  try {
    const auto streamed = readSnapshotText(input, SNAPSHOT_CHECK_NOW_MS, SNAPSHOT_CHECK_LIMITS);

    // The streaming reader agrees with parsing the whole tree and migrating it.
    std::optional<StoreSnapshot> whole;
    auto parsed = parseSnapshotJson(input, SNAPSHOT_CHECK_LIMITS);
    if (const auto* value = std::get_if<boost::json::value>(&parsed)) {
      whole = migrateSnapshot(*value, SNAPSHOT_CHECK_NOW_MS);
    }
    if (streamed.has_value() != whole.has_value()) return "streaming reader and tree migration disagree on validity";
    // The exact parser accepts what the program's general JSON input accepts, and a
    // snapshot's reading what the exact parser accepts. (Not the other way round: Boost.JSON
    // 1.81 reads 0e400 as NaN, which the general input then refuses.)
    const bool generalAccepts =
        std::holds_alternative<boost::json::value>(protocol::parseJsonLimited(input, SNAPSHOT_CHECK_LIMITS));
    const bool exactAccepts =
        std::holds_alternative<boost::json::value>(parseJsonExact(input, SNAPSHOT_CHECK_LIMITS));
    if (generalAccepts && !exactAccepts) return "the exact parser refuses what the general JSON input accepts";
    if (exactAccepts && !std::holds_alternative<boost::json::value>(parsed)) {
      return "a snapshot's reading refuses what the exact parser accepts";
    }
    if (!streamed) return {};

    const std::string written = writeSnapshotText(*streamed);
    if (withoutNewIdCounters(written) != withoutNewIdCounters(writeSnapshotText(*whole))) {
      return "streaming reader and tree migration give different snapshots";
    }

    // Migrated, written and read again: the same snapshot, the same bytes.
    const auto again = readSnapshotText(written, SNAPSHOT_CHECK_NOW_MS, SNAPSHOT_CHECK_LIMITS);
    if (!again) return "a written snapshot does not read back";
    if (writeSnapshotText(*again) != written) return "writing is not stable";

    // The JSON value form is the text form.
    auto reparsed = parseJsonExact(written, SNAPSHOT_CHECK_LIMITS);
    const auto* reparsedValue = std::get_if<boost::json::value>(&reparsed);
    if (reparsedValue == nullptr || snapshotToJson(*streamed) != *reparsedValue) return "JSON value and text differ";

    // The wire form carries the same members plus the legacy ones.
    const auto wire = snapshotForApiWire(*streamed);
    const auto* wireObject = wire.if_object();
    if (wireObject == nullptr || wireObject->size() != reparsedValue->get_object().size() + 2 ||
        wireObject->at("categories") != reparsedValue->at("repartos") ||
        wireObject->at("productsByCategory") != reparsedValue->at("productsByReparto")) {
      return "wire form does not match the snapshot";
    }
  } catch (const std::exception& error) {
    return std::string("exception: ") + error.what();
  }
  return {};
}

}  // namespace lumaro::fuzz
