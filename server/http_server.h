// HTTP/1.1 server: keep-alive connections, one coroutine per connection on a
// single thread, a log line per request, and a graceful stop.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <functional>
#include <memory>
#include <ostream>

namespace lumaro::server {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;
using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

class HttpServer {
 public:
  HttpServer(boost::asio::io_context& io, const boost::asio::ip::tcp::endpoint& endpoint, HttpHandler handler,
             std::ostream& log);
  ~HttpServer();

  boost::asio::ip::tcp::endpoint localEndpoint() const;
  void start();
  // Stops accepting, lets responses being written finish, closes idle connections.
  void stop();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace lumaro::server
