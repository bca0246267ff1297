// HTTP/1.1 server: keep-alive connections, one coroutine per connection on a
// single thread, a log line per request, long-lived streamed answers (the
// event stream), and a graceful stop.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace lumaro::server {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

// The writing end of one streamed answer. Used on the server's thread only.
class StreamSink {
 public:
  virtual ~StreamSink() = default;
  // Queues text for the client. False once the stream has ended: the client
  // left, the server stops, or the client read so slowly that its backlog
  // passed the limit (it is then cut off rather than slowing anyone down).
  virtual bool send(std::string text) = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
};

struct HttpReply {
  HttpResponse response;
  // When set, `response` is only the header of a chunked stream; the server
  // hands the stream's sink to this function and keeps the connection until
  // the sink is closed.
  std::function<void(std::shared_ptr<StreamSink>)> openStream;
};

// `peer`: the address the request came from.
using HttpHandler = std::function<HttpReply(const HttpRequest&, const boost::asio::ip::address& peer)>;

// What the server may read of a request, decided on its header alone (the
// request passed has an empty body): a refusal is answered at once and the
// connection closed, before a byte of the body is read.
struct HttpAdmission {
  std::optional<HttpResponse> refusal;
  std::size_t maxBodyBytes = 0;
};
using HttpGate = std::function<HttpAdmission(const HttpRequest& header)>;

struct HttpServerLimits {
  std::size_t maxBodyBytes = std::size_t{256} << 20;  // for every request when no gate is set
  // Bodies being read at once, counted by their declared length (a chunked
  // body by its route's limit); a request beyond it is answered 503.
  std::size_t bodyBudgetBytes = std::size_t{512} << 20;
  std::size_t maxStreamBacklogBytes = std::size_t{4} << 20;
  std::chrono::milliseconds streamKeepAlive{15'000};
  // Connections serving requests; beyond it new ones wait in the listen
  // backlog (idle kept-alive connections are closed to make room). Event
  // streams leave this count when they open and have a cap of their own.
  std::size_t maxConnections = 512;
  std::size_t maxStreams = 512;
  std::chrono::milliseconds headerTimeout{5'000};  // for a header, and for any pause within a body
  std::chrono::milliseconds keepAlive{30'000};     // for the next request on a kept-alive connection
  std::size_t bodyMinBytesPerSecond = 8 * 1024;    // a body's pace, once a header time-out has passed
  std::chrono::milliseconds writeTimeout{30'000};  // for a client that reads nothing of an answer
  std::chrono::milliseconds stopGrace{2'000};      // what a stop waits for before closing what is left
};

class HttpServer {
 public:
  HttpServer(boost::asio::io_context& io, const boost::asio::ip::tcp::endpoint& endpoint, HttpHandler handler,
             std::ostream& log, HttpServerLimits limits = {});
  ~HttpServer();

  boost::asio::ip::tcp::endpoint localEndpoint() const;
  // Decides on each request's header; without one every body up to maxBodyBytes is read.
  void setGate(HttpGate gate);
  void start();
  // Stops accepting, ends every stream cleanly and closes idle connections;
  // requests under way get `stopGrace` to finish, then their connections are closed.
  void stop();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace lumaro::server
