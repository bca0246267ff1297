#include "server/http_server.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/chunk_encode.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <deque>
#include <set>

namespace lumaro::server {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {
constexpr auto IDLE_TIMEOUT = std::chrono::seconds(75);
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

HttpResponse plainError(http::status status, std::string_view body) {
  HttpResponse response{status, 11};
  response.set(http::field::content_type, "application/json; charset=utf-8");
  response.body() = std::string(body);
  response.keep_alive(false);
  response.prepare_payload();
  return response;
}

// One streamed answer: a queue of text that the connection's coroutine
// writes out; `wake` is cancelled whenever there is something new to do.
class StreamChannel final : public StreamSink {
 public:
  StreamChannel(asio::any_io_executor executor, std::size_t maxBacklog)
      : wake(std::move(executor)), maxBacklog_(maxBacklog) {}

  bool send(std::string text) override {
    if (!open_) return false;
    if (backlog_ + text.size() > maxBacklog_) {
      close();
      return false;
    }
    backlog_ += text.size();
    queue_.push_back(std::move(text));
    wake.cancel();
    return true;
  }
  void close() override {
    open_ = false;
    wake.cancel();
  }
  bool isOpen() const override { return open_; }

  bool hasQueued() const { return !queue_.empty(); }
  std::string take() {
    auto text = std::move(queue_.front());
    queue_.pop_front();
    backlog_ -= text.size();
    return text;
  }

  asio::steady_timer wake;
  char peerByte = 0;  // target of the read that notices the client leaving

 private:
  std::deque<std::string> queue_;
  std::size_t backlog_ = 0;
  std::size_t maxBacklog_;
  bool open_ = true;
};

}  // namespace

struct HttpServer::State : std::enable_shared_from_this<State> {
  State(asio::io_context& io, HttpHandler handler, std::ostream& log, HttpServerLimits limits)
      : io(io), acceptor(io), handler(std::move(handler)), log(log), limits(limits) {}

  asio::io_context& io;
  tcp::acceptor acceptor;
  HttpHandler handler;
  std::ostream& log;
  HttpServerLimits limits;
  bool stopping = false;
  std::set<beast::tcp_stream*> idleStreams;  // connections waiting for their next request
  std::set<std::shared_ptr<StreamChannel>> channels;

  asio::awaitable<void> acceptLoop() {
    auto self = shared_from_this();
    while (!stopping) {
      auto [error, socket] = co_await acceptor.async_accept(use_tuple);
      if (error) {
        if (stopping) co_return;
        continue;
      }
      auto connection = serve(beast::tcp_stream(std::move(socket)));
      asio::co_spawn(io, std::move(connection), asio::detached);
    }
  }

  asio::awaitable<void> serve(beast::tcp_stream stream) {
    auto self = shared_from_this();
    beast::flat_buffer buffer;
    try {
      while (!stopping) {
        http::request_parser<http::string_body> parser;
        parser.body_limit(limits.maxBodyBytes);
        stream.expires_after(IDLE_TIMEOUT);
        idleStreams.insert(&stream);
        auto [readError, readBytes] = co_await http::async_read(stream, buffer, parser, use_tuple);
        idleStreams.erase(&stream);
        (void)readBytes;
        if (readError) {
          if (readError == http::error::body_limit) {
            co_await sendError(stream, http::status::payload_too_large,
                               R"({"error":"Richiesta troppo grande"})");
          } else if (readError.category() == beast::error_code(http::error::bad_target).category() &&
                     readError != http::error::end_of_stream && readError != http::error::partial_message) {
            co_await sendError(stream, http::status::bad_request, R"({"error":"Richiesta HTTP non valida"})");
          }
          break;
        }

        const auto started = std::chrono::steady_clock::now();
        const auto request = parser.release();
        auto reply = handler(request);
        auto& response = reply.response;
        response.version(request.version());
        if (reply.openStream) {
          logRequest(request, response.result_int(), started);
          stream.expires_never();
          co_await serveStream(stream, std::move(reply));
          break;
        }
        response.keep_alive(request.keep_alive() && !stopping);
        response.prepare_payload();
        logRequest(request, response.result_int(), started);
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

  asio::awaitable<void> sendError(beast::tcp_stream& stream, http::status status, std::string_view body) {
    auto response = plainError(status, body);
    stream.expires_after(std::chrono::seconds(10));
    auto [error, written] = co_await http::async_write(stream, response, use_tuple);
    (void)error;
    (void)written;
  }

  asio::awaitable<void> serveStream(beast::tcp_stream& stream, HttpReply reply) {
    auto& response = reply.response;
    response.keep_alive(false);
    response.chunked(true);
    http::response<http::empty_body> header{response.result(), response.version()};
    for (const auto& field : response.base()) header.set(field.name_string(), field.value());
    header.chunked(true);
    header.keep_alive(false);
    http::response_serializer<http::empty_body> serializer{header};
    co_await http::async_write_header(stream, serializer, asio::use_awaitable);

    auto channel = std::make_shared<StreamChannel>(stream.get_executor(), limits.maxStreamBacklogBytes);
    channels.insert(channel);
    // The client sends nothing more on this connection: any read completing
    // (end of stream, reset, stray bytes) means it is gone.
    stream.socket().async_read_some(asio::buffer(&channel->peerByte, 1),
                                    [channel](const beast::error_code&, std::size_t) { channel->close(); });
    if (stopping) channel->close();
    reply.openStream(channel);

    bool writable = true;
    while (writable) {
      if (channel->hasQueued()) {
        auto text = channel->take();
        auto chunk = http::make_chunk(asio::buffer(text));
        auto [error, written] = co_await asio::async_write(stream.socket(), chunk, use_tuple);
        (void)written;
        writable = !error;
        continue;
      }
      if (!channel->isOpen()) break;
      channel->wake.expires_after(limits.streamKeepAlive);
      auto [waitError] = co_await channel->wake.async_wait(use_tuple);
      // A timer that ran out (rather than being woken) means a quiet period.
      if (!waitError && channel->isOpen() && !channel->hasQueued()) channel->send(": keep-alive\n\n");
    }
    if (writable) {
      auto last = http::make_chunk_last();
      auto [error, written] = co_await asio::async_write(stream.socket(), last, use_tuple);
      (void)error;
      (void)written;
    }
    channel->close();
    channels.erase(channel);
  }

  void logRequest(const HttpRequest& request, unsigned status, std::chrono::steady_clock::time_point started) {
    // The path only: query strings and headers may carry secrets.
    const auto target = request.target();
    const auto path = target.substr(0, target.find('?'));
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    log << request.method_string() << ' ' << path << ' ' << status << ' ' << micros / 1000.0 << "ms\n";
    log.flush();
  }
};

HttpServer::HttpServer(asio::io_context& io, const tcp::endpoint& endpoint, HttpHandler handler, std::ostream& log,
                       HttpServerLimits limits)
    : state_(std::make_shared<State>(io, std::move(handler), log, limits)) {
  state_->acceptor.open(endpoint.protocol());
  state_->acceptor.set_option(asio::socket_base::reuse_address(true));
  state_->acceptor.bind(endpoint);
  state_->acceptor.listen();
}

HttpServer::~HttpServer() = default;

tcp::endpoint HttpServer::localEndpoint() const { return state_->acceptor.local_endpoint(); }

void HttpServer::start() {
  auto loop = state_->acceptLoop();
  asio::co_spawn(state_->io, std::move(loop), asio::detached);
}

void HttpServer::stop() {
  state_->stopping = true;
  beast::error_code ignored;
  state_->acceptor.close(ignored);
  for (auto* stream : state_->idleStreams) stream->socket().cancel(ignored);
  const auto channels = state_->channels;
  for (const auto& channel : channels) channel->close();
}

}  // namespace lumaro::server
