/*
 * Runs the HTTP server on a loopback port and talks to it over plain client sockets, so that
 * framing, keep-alive, limits and shutdown are seen as a client sees them. A small handler
 * supplies fixed JSON answers and one stream. A wrapper runs the server's event loop on a second
 * thread while the test thread does blocking reads and writes. Tests that read the log stop and
 * join that thread first, because the loop thread writes to it.
 */
#include "server/http_server.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <sstream>
#include <thread>

#include <boost/beast/http/field.hpp>

namespace lumaro::server {
namespace {
namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

// Starts from a 404 and overrides it for two exact targets, so a path with a query string appended
// would not match either. For the stream the body is cleared and openStream is set; the text then
// goes out through the sink instead.
HttpReply answer(const HttpRequest& request, const asio::ip::address&) {
  HttpReply reply{HttpResponse{http::status::not_found, 11}, {}};
  reply.response.set(http::field::content_type, "application/json; charset=utf-8");
  reply.response.body() = R"({"error":"Risorsa non trovata"})";
  if (request.target() == "/api/health") {
    reply.response.result(http::status::ok);
    reply.response.body() = R"({"ok":true,"version":"1.5.0"})";
  } else if (request.target() == "/api/stream") {
    reply.response.result(http::status::ok);
    reply.response.body().clear();
    reply.openStream = [](std::shared_ptr<StreamSink> sink) { sink->send("hello\n\n"); };
  }
  return reply;
}

// A real server on an ephemeral loopback port, run on its own thread.
class RunningServer {
 public:
  explicit RunningServer(HttpServerLimits limits = {})
      : server_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0), answer, log_, limits) {
    // Starting before the thread gives the event loop work to wait for. run() returns as soon as
    // nothing is pending, so the other order could end the thread at once.
    server_.start();
    thread_ = std::thread([this] { io_.run(); });
  }
  // A test may have stopped and joined already. The second stop is then only a posted task that no
  // longer runs, and joinable() avoids joining twice, which would throw.
  ~RunningServer() {
    stop();
    if (thread_.joinable()) thread_.join();
  }
  void stop() {
    // Posted rather than called, so that the server is stopped on the thread that runs its loop.
    asio::post(io_, [this] { server_.stop(); });
  }
  void join() { thread_.join(); }
  unsigned short port() const { return server_.localEndpoint().port(); }
  std::string log() const { return log_.str(); }

 private:
  // The loop and the log are declared before the server, which is built with both, so they are
  // destroyed after it.
  asio::io_context io_;
  std::ostringstream log_;
  HttpServer server_;
  std::thread thread_;
};

http::response<http::string_body> roundTrip(tcp::socket& socket, const std::string& target) {
  http::request<http::string_body> request{http::verb::get, target, 11};
  request.set(http::field::host, "127.0.0.1");
  // This token and the query value in the first test both contain "secret", so one search of the
  // log covers the header and the query.
  request.set(http::field::authorization, "Bearer top-secret-token");
  http::write(socket, request);
  boost::beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(socket, buffer, response);
  return response;
}

TEST(HttpServer, AnswersJsonOverOneKeptAliveConnection) {
  RunningServer server;
  asio::io_context client;
  tcp::socket socket(client);
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.port()));

  const auto health = roundTrip(socket, "/api/health");
  EXPECT_EQ(health.result_int(), 200);
  EXPECT_EQ(health.body(), R"({"ok":true,"version":"1.5.0"})");
  EXPECT_TRUE(health.keep_alive());

  const auto missing = roundTrip(socket, "/api/stores/x?token=query-secret");
  EXPECT_EQ(missing.result_int(), 404);
  EXPECT_EQ(missing[http::field::content_type], "application/json; charset=utf-8");
  EXPECT_EQ(missing.body(), R"({"error":"Risorsa non trovata"})");

  server.stop();
  server.join();
  const auto log = server.log();
  EXPECT_NE(log.find("GET /api/health 200"), std::string::npos) << log;
  EXPECT_NE(log.find("GET /api/stores/x 404"), std::string::npos) << log;
  EXPECT_EQ(log.find("secret"), std::string::npos) << log;
}

TEST(HttpServer, StopEndsIdleConnectionsAndReturns) {
  RunningServer server;
  asio::io_context client;
  tcp::socket socket(client);
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.port()));
  // A completed exchange leaves the connection open and idle, the state that stop has to end.
  roundTrip(socket, "/api/health");

  server.stop();
  server.join();  // returns only when every connection has ended

  boost::system::error_code error;
  char byte;
  socket.read_some(asio::buffer(&byte, 1), error);
  // End of file means an orderly close; a reset connection would give another error.
  EXPECT_EQ(error, asio::error::eof);
}

TEST(HttpServer, RefusesABodyOverTheLimitWithJson) {
  RunningServer server(HttpServerLimits{.maxBodyBytes = 1024});
  asio::io_context client;
  tcp::socket socket(client);
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.port()));
  // The handler answers 200 to this target whatever the method, so a 413 shows that the body limit
  // took effect instead of the handler.
  http::request<http::string_body> request{http::verb::put, "/api/health", 11};
  request.set(http::field::host, "127.0.0.1");
  request.body() = std::string(4096, 'x');
  request.prepare_payload();
  http::write(socket, request);
  boost::beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(socket, buffer, response);
  EXPECT_EQ(response.result_int(), 413);
  EXPECT_EQ(response.body(), R"({"error":"Richiesta troppo grande"})");
}

TEST(HttpServer, StreamsChunksWithKeepAliveCommentsUntilStopped) {
  RunningServer server(HttpServerLimits{.streamKeepAlive = std::chrono::milliseconds(50)});
  asio::io_context client;
  tcp::socket socket(client);
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.port()));
  http::request<http::empty_body> request{http::verb::get, "/api/stream", 11};
  request.set(http::field::host, "127.0.0.1");
  http::write(socket, request);

  std::string received;
  char chunk[1024];
  // Reads raw bytes, since the response has no end yet. The first keep-alive comment follows the
  // headers and the greeting, so both can be checked afterwards.
  while (received.find(": keep-alive") == std::string::npos) {
    received.append(chunk, socket.read_some(asio::buffer(chunk)));
  }
  EXPECT_NE(received.find("Transfer-Encoding: chunked"), std::string::npos) << received;
  EXPECT_NE(received.find("hello\n\n"), std::string::npos) << received;

  server.stop();
  boost::system::error_code error;
  while (!error) {
    const auto size = socket.read_some(asio::buffer(chunk), error);
    received.append(chunk, size);
  }
  server.join();
  EXPECT_EQ(error, asio::error::eof);
  // The zero-length chunk closes a chunked body, so stopping the server finishes the stream
  // properly instead of cutting it off.
  EXPECT_TRUE(received.ends_with("0\r\n\r\n")) << received;
  EXPECT_NE(server.log().find("GET /api/stream 200"), std::string::npos);
}

}  // namespace
}  // namespace lumaro::server
