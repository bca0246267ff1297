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

void forgetEnded(std::vector<std::shared_ptr<StreamSink>>& sinks) {
  std::erase_if(sinks, [](const auto& sink) { return !sink->isOpen(); });
}

}  // namespace

std::string formatStoreRevisionEvent(const StoreRevisionEvent& event) {
  boost::json::object data = {{"storeId", event.storeId},
                              {"revision", std::to_string(event.revision)},
                              {"actorUserId", event.actorUserId},
                              {"productIds", stringArray(event.productIds)},
                              {"kinds", stringArray(event.kinds)}};
  if (!event.actorClientId.empty()) data["actorClientId"] = event.actorClientId;
  return "event: store_revision\ndata: " + store::jsonText(data) + "\n\n";
}

void EventHub::subscribe(const std::string& storeId, std::shared_ptr<StreamSink> sink) {
  auto& sinks = streams_[storeId];
  forgetEnded(sinks);
  sinks.push_back(std::move(sink));
}

void EventHub::publish(const StoreRevisionEvent& event) {
  const auto found = streams_.find(event.storeId);
  if (found == streams_.end()) return;
  const auto text = formatStoreRevisionEvent(event);
  for (const auto& sink : found->second) sink->send(text);
  forgetEnded(found->second);
  if (found->second.empty()) streams_.erase(found);
}

std::size_t EventHub::openStreams(const std::string& storeId) {
  const auto found = streams_.find(storeId);
  if (found == streams_.end()) return 0;
  forgetEnded(found->second);
  return found->second.size();
}

}  // namespace lumaro::server
