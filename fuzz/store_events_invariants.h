// What must hold for any bytes fed to the store event-stream parser. Shared by
// the libFuzzer harness and the randomized unit test.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/store_events.h"

namespace lumaro::fuzz {

inline bool knownTestKind(std::string_view kind) { return kind == "patchProduct" || kind == "put"; }

inline std::vector<protocol::StoreLiveEvent> eventsOf(std::string_view body, std::size_t chunkSize) {
  std::vector<protocol::StoreLiveEvent> events;
  protocol::StoreEventStreamParser parser(knownTestKind,
                                          [&](protocol::StoreLiveEvent event) { events.push_back(std::move(event)); });
  for (std::size_t start = 0; start < body.size(); start += chunkSize) parser.feed(body.substr(start, chunkSize));
  parser.finish();
  return events;
}

// An empty string when every invariant holds, else the first broken one.
inline std::string checkStoreEventInvariants(std::string_view body) {
  const auto whole = eventsOf(body, body.size() + 1);
  for (const auto& event : whole) {
    for (const auto& kind : event.kinds) {
      if (!knownTestKind(kind)) return "an unknown kind was delivered";
    }
  }
  for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{64}}) {
    if (eventsOf(body, chunk) != whole) return "chunk size " + std::to_string(chunk) + " changes the events";
  }
  return {};
}

}  // namespace lumaro::fuzz
