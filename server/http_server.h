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

using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

struct HttpServerLimits {
  std::size_t maxBodyBytes = std::size_t{256} << 20;
  std::size_t maxStreamBacklogBytes = std::size_t{4} << 20;
  std::chrono::milliseconds streamKeepAlive{15'000};
};

class HttpServer {
 public:
  HttpServer(boost::asio::io_context& io, const boost::asio::ip::tcp::endpoint& endpoint, HttpHandler handler,
             std::ostream& log, HttpServerLimits limits = {});
  ~HttpServer();

  boost::asio::ip::tcp::endpoint localEndpoint() const;
  void start();
  // Stops accepting, lets responses being written finish, ends every stream
  // cleanly and closes idle connections.
  void stop();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace lumaro::server
