/*
 * Splits an event stream that arrives in arbitrary chunks into lines, gathers the lines into
 * events, and delivers the store revisions among them. feed collects bytes in pending_ until a
 * line is complete, handleLine stores its name or data, and a blank line makes dispatch parse and
 * deliver the result. Deliveries happen inside feed or finish, and finish must be called at the
 * end of the stream for an event without a closing blank line to count.
 */
#include "core/protocol/store_events.h"

#include <boost/json/value.hpp>

#include "core/protocol/json_input.h"

namespace lumaro::protocol {
namespace {

// The size limit covers an event's joined data, so several lines that fit one by one can still be
// refused together.
constexpr JsonLimits EVENT_LIMITS{.maxBytes = StoreEventStreamParser::MAX_LINE_BYTES, .maxDepth = 16};

std::string_view trim(std::string_view text) {
  constexpr std::string_view SPACE = " \t\r\n\f\v";
  const auto start = text.find_first_not_of(SPACE);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(SPACE) - start + 1);
}

// The pointer refers into `object` and is valid only as long as that is.
const boost::json::string* stringMember(const boost::json::object& object, std::string_view key) {
  const auto* value = object.if_contains(key);
  return value ? value->if_string() : nullptr;
}

}  // namespace

std::optional<StoreLiveEvent> parseStoreLiveEvent(std::string_view data, const KnownKind& isKnownKind) {
  auto parsed = parseJsonLimited(data, EVENT_LIMITS);
  const auto* value = std::get_if<boost::json::value>(&parsed);
  const auto* object = value ? value->if_object() : nullptr;
  if (!object) return std::nullopt;

  const auto* storeId = stringMember(*object, "storeId");
  const auto* revision = stringMember(*object, "revision");
  const auto* actor = stringMember(*object, "actorUserId");
  const auto* productIds = object->if_contains("productIds");
  const auto* kinds = object->if_contains("kinds");
  // Each of these must be present with the right type; a revision sent as a number refuses the
  // event.
  if (!storeId || !revision || !actor || !productIds || !productIds->is_array() || !kinds || !kinds->is_array()) {
    return std::nullopt;
  }

  StoreLiveEvent event{std::string(*storeId), std::string(*revision), std::string(*actor), {}, {}, {}};
  if (const auto* client = stringMember(*object, "actorClientId")) event.actorClientId = std::string(*client);
  // Unlike the members above, a wrong element is only left out, so both lists can end up empty in
  // an accepted event.
  for (const auto& id : productIds->get_array()) {
    if (id.is_string()) event.productIds.emplace_back(id.get_string());
  }
  for (const auto& kind : kinds->get_array()) {
    if (kind.is_string() && isKnownKind(kind.get_string())) event.kinds.emplace_back(kind.get_string());
  }
  return event;
}

StoreEventStreamParser::StoreEventStreamParser(KnownKind isKnownKind, Deliver deliver)
    : isKnownKind_(std::move(isKnownKind)), deliver_(std::move(deliver)) {}

void StoreEventStreamParser::feed(std::string_view chunk) {
  // Lines end at "\n", a byte that never occurs inside a multi-byte UTF-8
  // character, so splitting the raw bytes is safe.
  while (!chunk.empty()) {
    const auto newline = chunk.find('\n');
    const auto piece = chunk.substr(0, newline);
    if (!discardingLine_) {
      // An overlong line is dropped whole: its start is cleared and the rest skipped up to the
      // next newline, which keeps pending_ bounded.
      if (pending_.size() + piece.size() > MAX_LINE_BYTES) {
        pending_.clear();
        discardingLine_ = true;
      } else {
        pending_.append(piece);
      }
    }
    // The unfinished line waits for the next chunk: "dat" followed by "a: x\n" is handled as
    // "data: x".
    if (newline == std::string_view::npos) return;
    // handleLine gets a view into pending_, so the buffer may be cleared only afterwards.
    if (!discardingLine_) handleLine(pending_);
    pending_.clear();
    discardingLine_ = false;
    chunk.remove_prefix(newline + 1);
  }
}

void StoreEventStreamParser::finish() {
  if (!pending_.empty() && !discardingLine_) handleLine(pending_);
  pending_.clear();
  discardingLine_ = false;
  dispatch();
}

void StoreEventStreamParser::handleLine(std::string_view line) {
  // Lines may end in "\r\n"; without this a blank line would not be seen as blank.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) {
    dispatch();
  } else if (line.front() == ':') {
    // a comment: the service's keep-alive
  } else if (line.starts_with("event:")) {
    eventName_ = std::string(trim(line.substr(6)));
  } else if (line.starts_with("data:")) {
    auto data = line.substr(5);
    // Only one space belongs to the syntax; further ones are part of the data.
    if (!data.empty() && data.front() == ' ') data.remove_prefix(1);
    dataLines_.emplace_back(data);
  }
}

void StoreEventStreamParser::dispatch() {
  // The name is reset even when there is no data, so it cannot carry over to the next event.
  const std::string name = std::exchange(eventName_, "message");
  if (dataLines_.empty()) return;
  std::string data;
  for (std::size_t i = 0; i < dataLines_.size(); ++i) {
    if (i > 0) data += '\n';
    data += dataLines_[i];
  }
  // Cleared before the name is tested, so the data of an ignored event does not join the next one.
  dataLines_.clear();
  if (name != "store_revision") return;
  if (auto event = parseStoreLiveEvent(data, isKnownKind_)) deliver_(std::move(*event));
}

}  // namespace lumaro::protocol
