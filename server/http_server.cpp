#include "server/http_server.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <chrono>
#include <set>

namespace lumaro::server {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {
constexpr std::size_t MAX_BODY_BYTES = 64 * 1024 * 1024;
constexpr auto IDLE_TIMEOUT = std::chrono::seconds(75);
}  // namespace

struct HttpServer::State : std::enable_shared_from_this<State> {
  State(asio::io_context& io, HttpHandler handler, std::ostream& log)
      : io(io), acceptor(io), handler(std::move(handler)), log(log) {}

  asio::io_context& io;
  tcp::acceptor acceptor;
  HttpHandler handler;
  std::ostream& log;
  bool stopping = false;
  std::set<beast::tcp_stream*> idleStreams;  // connections waiting for their next request

  asio::awaitable<void> acceptLoop() {
    auto self = shared_from_this();
    while (!stopping) {
      try {
        auto socket = co_await acceptor.async_accept(asio::use_awaitable);
        asio::co_spawn(io, serve(beast::tcp_stream(std::move(socket))), asio::detached);
      } catch (const boost::system::system_error&) {
        if (stopping) co_return;
      }
    }
  }

  asio::awaitable<void> serve(beast::tcp_stream stream) {
    auto self = shared_from_this();
    beast::flat_buffer buffer;
    try {
      while (!stopping) {
        http::request_parser<http::string_body> parser;
        parser.body_limit(MAX_BODY_BYTES);
        stream.expires_after(IDLE_TIMEOUT);
        idleStreams.insert(&stream);
        try {
          co_await http::async_read(stream, buffer, parser, asio::use_awaitable);
        } catch (...) {
          idleStreams.erase(&stream);
          throw;
        }
        idleStreams.erase(&stream);

        const auto started = std::chrono::steady_clock::now();
        const auto request = parser.release();
        auto response = handler(request);
        response.version(request.version());
        response.keep_alive(request.keep_alive() && !stopping);
        response.prepare_payload();
        logRequest(request, response, started);
        stream.expires_never();
        co_await http::async_write(stream, response, asio::use_awaitable);
        if (!response.keep_alive()) break;
      }
    } catch (const boost::system::system_error&) {
      // The peer went away or timed out: nothing to answer.
    }
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  }

  void logRequest(const HttpRequest& request, const HttpResponse& response,
                  std::chrono::steady_clock::time_point started) {
    // The path only: query strings and headers may carry secrets.
    const auto target = request.target();
    const auto path = target.substr(0, target.find('?'));
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    log << request.method_string() << ' ' << path << ' ' << response.result_int() << ' ' << micros / 1000.0
        << "ms" << std::endl;
  }
};

HttpServer::HttpServer(asio::io_context& io, const tcp::endpoint& endpoint, HttpHandler handler, std::ostream& log)
    : state_(std::make_shared<State>(io, std::move(handler), log)) {
  state_->acceptor.open(endpoint.protocol());
  state_->acceptor.set_option(asio::socket_base::reuse_address(true));
  state_->acceptor.bind(endpoint);
  state_->acceptor.listen();
}

HttpServer::~HttpServer() = default;

tcp::endpoint HttpServer::localEndpoint() const { return state_->acceptor.local_endpoint(); }

void HttpServer::start() { asio::co_spawn(state_->io, state_->acceptLoop(), asio::detached); }

void HttpServer::stop() {
  state_->stopping = true;
  beast::error_code ignored;
  state_->acceptor.close(ignored);
  for (auto* stream : state_->idleStreams) stream->socket().cancel(ignored);
}

}  // namespace lumaro::server
