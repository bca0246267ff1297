// The store's event stream (text/event-stream): a parser that is fed the body
// in arbitrary chunks and hands out validated store events.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::protocol {

struct StoreLiveEvent {
  std::string storeId;
  std::string revision;
  std::string actorUserId;  // "integration" for a change pushed through the inbound API
  std::vector<std::string> productIds;
  std::vector<std::string> kinds;
  // The program instance that wrote, as its writes named it; empty when not named.
  std::string actorClientId;

  bool operator==(const StoreLiveEvent&) const = default;
};

// The request header by which a program instance names its writes; the
// service echoes it as the event's actorClientId, so that the instance can
// tell its own writes from those of the same account on another device.
inline constexpr std::string_view CLIENT_ID_HEADER = "X-Lumaro-Client";

using KnownKind = std::function<bool(std::string_view)>;

// The data of a "store_revision" event as a StoreLiveEvent: none unless
// storeId, revision and actorUserId are strings and productIds and kinds are
// arrays; non-string product ids and unknown kinds are left out. A missing or
// non-string actorClientId is left empty.
std::optional<StoreLiveEvent> parseStoreLiveEvent(std::string_view data, const KnownKind& isKnownKind);

class StoreEventStreamParser {
 public:
  using Deliver = std::function<void(StoreLiveEvent)>;

  // A line longer than this is dropped whole: a misbehaving service must not
  // make the program hold unbounded text.
  static constexpr std::size_t MAX_LINE_BYTES = std::size_t{4} << 20;

  StoreEventStreamParser(KnownKind isKnownKind, Deliver deliver);

  // Bytes of the body as they arrive; a chunk may end inside a line or inside
  // a multi-byte character.
  void feed(std::string_view chunk);
  // The body ended: a last event without a closing blank line is delivered.
  void finish();

 private:
  void handleLine(std::string_view line);
  void dispatch();

  KnownKind isKnownKind_;
  Deliver deliver_;
  std::string pending_;
  bool discardingLine_ = false;
  std::string eventName_ = "message";
  std::vector<std::string> dataLines_;
};

}  // namespace lumaro::protocol
