#include "server/http_server.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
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
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

constexpr std::string_view TOO_LARGE = R"({"error":"Richiesta troppo grande"})";
constexpr std::string_view BUSY = R"({"error":"Servizio occupato, riprova tra poco"})";
constexpr std::string_view TOO_SLOW = R"({"error":"Richiesta troppo lenta"})";
constexpr std::string_view BAD_EXPECT = R"({"error":"Richiesta non valida: Expect non supportato"})";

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
  HttpGate gate;
  std::ostream& log;
  HttpServerLimits limits;
  bool stopping = false;
  std::size_t bodyBytesInFlight = 0;
  std::size_t requestConnections = 0;  // counted against maxConnections
  std::size_t streamConnections = 0;
  std::set<beast::tcp_stream*> newStreams;   // connections waiting for their first request
  std::set<beast::tcp_stream*> idleStreams;  // kept-alive connections waiting for their next request
  std::set<beast::tcp_stream*> liveStreams;  // every connection
  std::set<std::shared_ptr<StreamChannel>> channels;
  asio::steady_timer slotFreed{io};    // woken when a connection ends or becomes a stream
  asio::steady_timer acceptPause{io};  // the back-off after a failed accept
  asio::steady_timer stopDeadline{io};

  asio::awaitable<void> acceptLoop() {
    auto self = shared_from_this();
    constexpr std::chrono::milliseconds FIRST_PAUSE{10};
    constexpr std::chrono::milliseconds LONGEST_PAUSE{1'000};
    auto pause = FIRST_PAUSE;
    while (!stopping) {
      if (requestConnections >= limits.maxConnections) {
        // Full: kept-alive connections waiting for a next request make room;
        // the rest hold their place at most a header time-out.
        closeIdle();
        slotFreed.expires_after(limits.headerTimeout);
        co_await slotFreed.async_wait(use_tuple);
        continue;
      }
      auto [error, socket] = co_await acceptor.async_accept(use_tuple);
      if (error) {
        if (stopping) co_return;
        // Out of descriptors, most likely: retrying at once would spin a core
        // while nothing frees one.
        acceptPause.expires_after(pause);
        co_await acceptPause.async_wait(use_tuple);
        pause = std::min(pause * 2, LONGEST_PAUSE);
        continue;
      }
      pause = FIRST_PAUSE;
      ++requestConnections;
      auto connection = serve(beast::tcp_stream(std::move(socket)));
      asio::co_spawn(io, std::move(connection), asio::detached);
    }
  }

  // Kept-alive connections between requests: their clients open a new one
  // when they need it. New connections keep their place for a header time-out.
  void closeIdle() {
    beast::error_code ignored;
    for (auto* stream : idleStreams) stream->socket().cancel(ignored);
  }

  void leaveRequestCount() {
    --requestConnections;
    slotFreed.cancel();
  }

  asio::awaitable<void> serve(beast::tcp_stream stream) {
    auto self = shared_from_this();
    beast::error_code unknown;
    const auto peer = stream.socket().remote_endpoint(unknown).address();
    liveStreams.insert(&stream);
    bool counted = true;  // against maxConnections; false once it is an event stream
    beast::flat_buffer buffer;
    bool first = true;
    try {
      while (!stopping) {
        http::request_parser<http::string_body> parser;
        // The route's limit is set once the header is read (the parser would
        // otherwise refuse a declared length above its default first).
        parser.body_limit(boost::none);
        if (!co_await awaitRequest(stream, buffer, !first)) break;
        first = false;
        stream.expires_after(limits.headerTimeout);
        auto [headerError, headerBytes] = co_await http::async_read_header(stream, buffer, parser, use_tuple);
        (void)headerBytes;
        if (headerError) {
          co_await answerReadError(stream, headerError);
          break;
        }
        // Nothing of the body is read before the request may send it.
        std::size_t reserved = 0;
        auto refusal = admit(parser, reserved);
        if (refusal) {
          co_await sendError(stream, *refusal);
          break;
        }
        BodyReservation reservation(*this, reserved);
        if (expectsContinue(parser) && !parser.is_done()) {
          http::response<http::empty_body> goOn{http::status::continue_, 11};
          stream.expires_after(limits.writeTimeout);
          co_await http::async_write(stream, goOn, asio::use_awaitable);
        }
        if (const auto readError = co_await readBody(stream, buffer, parser)) {
          co_await answerReadError(stream, readError);
          break;
        }

        const auto started = std::chrono::steady_clock::now();
        const auto request = parser.release();
        auto reply = handler(request, peer);
        auto& response = reply.response;
        response.version(request.version());
        if (reply.openStream && streamConnections >= limits.maxStreams) {
          reply = HttpReply{plainError(http::status::service_unavailable, BUSY), {}};
          reply.response.set(http::field::retry_after, "1");
        }
        if (reply.openStream) {
          logRequest(request, response.result_int(), started);
          counted = false;
          leaveRequestCount();
          ++streamConnections;
          co_await serveStream(stream, std::move(reply));
          --streamConnections;
          break;
        }
        response.keep_alive(request.keep_alive() && !stopping);
        response.prepare_payload();
        logRequest(request, response.result_int(), started);
        if (!co_await writeResponse(stream, response) || !response.keep_alive()) break;
      }
    } catch (const boost::system::system_error&) {
      // The peer went away or timed out: nothing to answer.
    }
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    if (counted) leaveRequestCount();
    liveStreams.erase(&stream);
    if (stopping && liveStreams.empty()) stopDeadline.cancel();
  }

  // Waits for the first byte of the next request; false when none came in
  // time or the client left (nothing to answer then).
  asio::awaitable<bool> awaitRequest(beast::tcp_stream& stream, beast::flat_buffer& buffer, bool keptAlive) {
    if (buffer.size() > 0) co_return true;
    const auto limit = keptAlive ? limits.keepAlive : limits.headerTimeout;
    stream.expires_after(limit);
    auto& waiting = keptAlive ? idleStreams : newStreams;
    waiting.insert(&stream);
    auto [error, bytes] = co_await stream.async_read_some(buffer.prepare(4096), use_tuple);
    waiting.erase(&stream);
    buffer.commit(bytes);
    co_return !error && !stopping;
  }

  // The body, as long as it keeps arriving: no pause longer than a header
  // time-out, and after the first such period at least bodyMinBytesPerSecond.
  asio::awaitable<beast::error_code> readBody(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                              http::request_parser<http::string_body>& parser) {
    const auto started = std::chrono::steady_clock::now();
    std::size_t received = 0;
    while (!parser.is_done()) {
      stream.expires_after(limits.headerTimeout);
      auto [error, bytes] = co_await http::async_read_some(stream, buffer, parser, use_tuple);
      if (error) co_return error;
      received += bytes;
      const auto late = std::chrono::steady_clock::now() - started - limits.headerTimeout;
      const auto owed = std::chrono::duration_cast<std::chrono::milliseconds>(late).count() *
                        static_cast<std::int64_t>(limits.bodyMinBytesPerSecond) / 1000;
      if (owed > 0 && static_cast<std::int64_t>(received) < owed) co_return beast::error::timeout;
    }
    co_return beast::error_code{};
  }

  // Writes the answer as long as the client reads: a client that takes
  // nothing for a write time-out is cut off. False when the answer was not sent.
  asio::awaitable<bool> writeResponse(beast::tcp_stream& stream, HttpResponse& response) {
    http::response_serializer<http::string_body> serializer{response};
    while (!serializer.is_done()) {
      stream.expires_after(limits.writeTimeout);
      auto [error, bytes] = co_await http::async_write_some(stream, serializer, use_tuple);
      (void)bytes;
      if (error) co_return false;
    }
    stream.expires_never();
    co_return true;
  }

  template <class Buffers>
  asio::awaitable<bool> writeRaw(beast::tcp_stream& stream, Buffers buffers) {
    stream.expires_after(limits.writeTimeout);
    auto [error, bytes] = co_await asio::async_write(stream, buffers, use_tuple);
    (void)bytes;
    stream.expires_never();
    co_return !error;
  }

  // ---- what may be read ----

  // A body's bytes counted against the budget while it is being read and handled.
  struct BodyReservation {
    BodyReservation(State& state, std::size_t bytes) : state(state), bytes(bytes) { state.bodyBytesInFlight += bytes; }
    ~BodyReservation() { state.bodyBytesInFlight -= bytes; }
    BodyReservation(const BodyReservation&) = delete;
    BodyReservation& operator=(const BodyReservation&) = delete;
    State& state;
    std::size_t bytes;
  };

  static bool expectsContinue(const http::request_parser<http::string_body>& parser) {
    return beast::iequals(parser.get()[http::field::expect], "100-continue");
  }

  // The refusal answered at once, or none; sets the parser's body limit and
  // the bytes the body takes from the budget.
  std::optional<HttpResponse> admit(http::request_parser<http::string_body>& parser, std::size_t& reservedOut) {
    const auto& header = parser.get();
    if (!header[http::field::expect].empty() && !expectsContinue(parser)) {
      return plainError(http::status::expectation_failed, BAD_EXPECT);
    }
    HttpAdmission admission{std::nullopt, limits.maxBodyBytes};
    if (gate) {
      HttpRequest head(header.base());
      admission = gate(head);
    }
    if (admission.refusal) {
      admission.refusal->keep_alive(false);
      admission.refusal->prepare_payload();
      return std::move(admission.refusal);
    }
    const auto length = parser.content_length();
    if (length && *length > admission.maxBodyBytes) return plainError(http::status::payload_too_large, TOO_LARGE);
    parser.body_limit(admission.maxBodyBytes);
    const auto reserved = length ? static_cast<std::size_t>(*length) : parser.chunked() ? admission.maxBodyBytes : 0;
    if (reserved > 0 && bodyBytesInFlight + reserved > limits.bodyBudgetBytes) {
      auto busy = plainError(http::status::service_unavailable, BUSY);
      busy.set(http::field::retry_after, "1");
      return busy;
    }
    reservedOut = reserved;
    return std::nullopt;
  }

  asio::awaitable<void> answerReadError(beast::tcp_stream& stream, const beast::error_code& error) {
    if (error == beast::error::timeout) {
      co_await sendError(stream, http::status::request_timeout, TOO_SLOW);
    } else if (error == http::error::body_limit) {
      co_await sendError(stream, http::status::payload_too_large, TOO_LARGE);
    } else if (error.category() == beast::error_code(http::error::bad_target).category() &&
               error != http::error::end_of_stream && error != http::error::partial_message) {
      co_await sendError(stream, http::status::bad_request, R"({"error":"Richiesta HTTP non valida"})");
    }
  }

  asio::awaitable<void> sendError(beast::tcp_stream& stream, http::status status, std::string_view body) {
    co_await sendError(stream, plainError(status, body));
  }

  asio::awaitable<void> sendError(beast::tcp_stream& stream, HttpResponse response) {
    stream.expires_after(limits.writeTimeout);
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
    stream.expires_after(limits.writeTimeout);
    auto [headerError, headerBytes] = co_await http::async_write_header(stream, serializer, use_tuple);
    (void)headerBytes;
    stream.expires_never();
    if (headerError) co_return;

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
        // A reader that takes nothing for a write time-out is cut off.
        writable = co_await writeRaw(stream, http::make_chunk(asio::buffer(text)));
        continue;
      }
      if (!channel->isOpen()) break;
      channel->wake.expires_after(limits.streamKeepAlive);
      auto [waitError] = co_await channel->wake.async_wait(use_tuple);
      // A timer that ran out (rather than being woken) means a quiet period.
      if (!waitError && channel->isOpen() && !channel->hasQueued()) channel->send(": keep-alive\n\n");
    }
    if (writable) co_await writeRaw(stream, http::make_chunk_last());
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

void HttpServer::setGate(HttpGate gate) { state_->gate = std::move(gate); }

void HttpServer::start() {
  auto loop = state_->acceptLoop();
  asio::co_spawn(state_->io, std::move(loop), asio::detached);
}

void HttpServer::stop() {
  auto& state = *state_;
  state.stopping = true;
  beast::error_code ignored;
  state.acceptor.close(ignored);
  state.acceptPause.cancel();
  state.slotFreed.cancel();
  state.closeIdle();
  for (auto* stream : state.newStreams) stream->socket().cancel(ignored);
  const auto channels = state.channels;
  for (const auto& channel : channels) channel->close();
  if (state.liveStreams.empty()) return;
  // Whatever a client does (a body trickling in, an answer not read), the stop
  // ends within the grace period.
  state.stopDeadline.expires_after(state.limits.stopGrace);
  state.stopDeadline.async_wait([weak = std::weak_ptr<State>(state_)](const beast::error_code& error) {
    const auto state = weak.lock();
    if (error || !state) return;
    beast::error_code ignored;
    for (auto* stream : state->liveStreams) stream->socket().close(ignored);
  });
}

}  // namespace lumaro::server
