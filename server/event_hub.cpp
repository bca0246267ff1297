/*
 * Keeps the open event streams grouped by store and passes each revision event to the streams of
 * its store. Streams join through subscribe and are dropped lazily: the hub's methods sweep out
 * sinks that have closed, as nothing tells the hub when one ends. The map has no lock, so calls
 * must not overlap.
 */
#include "server/event_hub.h"

#include "core/store/json_text_writer.h"

#include <algorithm>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

namespace lumaro::server {
namespace {

boost::json::array stringArray(const std::vector<std::string>& items) {
  boost::json::array array;
  array.reserve(items.size());
  for (const auto& item : items) array.emplace_back(item);
  return array;
}

template <class Streams>
void forgetEnded(Streams& streams) {
  std::erase_if(streams, [](const auto& stream) { return !stream.sink->isOpen(); });
}

}  // namespace

std::string formatStoreRevisionEvent(const StoreRevisionEvent& event) {
  // The revision travels as text, so a client that reads JSON numbers as doubles cannot round it.
  boost::json::object data = {{"storeId", event.storeId},
                              {"revision", std::to_string(event.revision)},
                              {"actorUserId", event.actorUserId},
                              {"productIds", stringArray(event.productIds)},
                              {"kinds", stringArray(event.kinds)}};
  if (!event.actorClientId.empty()) data["actorClientId"] = event.actorClientId;
  return "event: store_revision\ndata: " + store::jsonText(data) + "\n\n";
}

void EventHub::subscribe(const std::string& storeId, StreamReader reader, std::shared_ptr<StreamSink> sink) {
  auto& streams = streams_[storeId];
  // Sweeping here keeps the list from growing in a store where clients reconnect but nothing is
  // published.
  forgetEnded(streams);
  streams.push_back({std::move(reader), std::move(sink)});
}

void EventHub::publish(const StoreRevisionEvent& event) {
  const auto found = streams_.find(event.storeId);
  if (found == streams_.end()) return;
  const auto text = formatStoreRevisionEvent(event);
  for (const auto& stream : found->second) stream.sink->send(text);
  // Swept after sending, because send itself can close a sink whose backlog is full.
  forgetEnded(found->second);
  if (found->second.empty()) streams_.erase(found);
}

// Asks mayRead about open streams only, then drops the closed ones; erase returns the next entry,
// so the loop stays valid when a store's last stream goes.
void EventHub::closeUnless(const std::function<bool(const std::string&, const StreamReader&)>& mayRead) {
  for (auto entry = streams_.begin(); entry != streams_.end();) {
    for (const auto& stream : entry->second) {
      if (stream.sink->isOpen() && !mayRead(entry->first, stream.reader)) stream.sink->close();
    }
    forgetEnded(entry->second);
    entry = entry->second.empty() ? streams_.erase(entry) : std::next(entry);
  }
}

std::size_t EventHub::openStreamsOf(const std::string& userId) {
  std::size_t count = 0;
  for (auto& [storeId, streams] : streams_) {
    // Without this sweep, a user's ended streams would still be counted.
    forgetEnded(streams);
    count += static_cast<std::size_t>(
        std::count_if(streams.begin(), streams.end(), [&](const Stream& stream) { return stream.reader.userId == userId; }));
  }
  return count;
}

std::size_t EventHub::openStreams(const std::string& storeId) {
  const auto found = streams_.find(storeId);
  if (found == streams_.end()) return 0;
  forgetEnded(found->second);
  return found->second.size();
}

}  // namespace lumaro::server
