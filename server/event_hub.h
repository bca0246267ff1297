// The open event streams of every store, and the `store_revision` events sent to them.
#pragma once

#include <cstdint>
#include <functional>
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

// Who opened a stream, and with which sign-in (the token's hash).
struct StreamReader {
  std::string userId;
  std::string tokenHash;
};

class EventHub {
 public:
  void subscribe(const std::string& storeId, StreamReader reader, std::shared_ptr<StreamSink> sink);
  // Sends to every open stream of the store; streams that ended are forgotten.
  void publish(const StoreRevisionEvent& event);
  std::size_t openStreams(const std::string& storeId);
  std::size_t openStreamsOf(const std::string& userId);
  // Closes every stream whose reader may no longer read its store.
  void closeUnless(const std::function<bool(const std::string& storeId, const StreamReader&)>& mayRead);

 private:
  struct Stream {
    StreamReader reader;
    std::shared_ptr<StreamSink> sink;
  };
  std::map<std::string, std::vector<Stream>> streams_;
};

}  // namespace lumaro::server
