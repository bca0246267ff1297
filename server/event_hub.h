// The open event streams of every store, and the `store_revision` events sent to them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/http_server.h"

namespace lumaro::server {

struct StoreRevisionEvent {
  std::string storeId;
  std::int64_t revision = 0;
  std::string actorUserId;
  std::vector<std::string> productIds;
  std::vector<std::string> kinds;
  // The writing program instance, from the request's client header; empty when none.
  std::string actorClientId;
};

// The stream text of one event: "event: store_revision", one "data:" line, a blank line.
std::string formatStoreRevisionEvent(const StoreRevisionEvent& event);

class EventHub {
 public:
  void subscribe(const std::string& storeId, std::shared_ptr<StreamSink> sink);
  // Sends to every open stream of the store; streams that ended are forgotten.
  void publish(const StoreRevisionEvent& event);
  std::size_t openStreams(const std::string& storeId);

 private:
  std::map<std::string, std::vector<std::shared_ptr<StreamSink>>> streams_;
};

}  // namespace lumaro::server
