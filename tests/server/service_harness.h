// A real lumaro-service on an ephemeral loopback port with a temporary
// database, and a small blocking HTTP client to talk to it.
#pragma once

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <chrono>
#include <thread>

#include "server/asio_scheduler.h"
#include "server/credentials.h"
#include "server/http_server.h"
#include "server/service_app.h"

namespace lumaro::server::testing {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

// A directory removed with everything in it when the test ends.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("lumaro-service-test-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class RunningService {
 public:
  explicit RunningService(const std::filesystem::path& dir, bool opsEnabled = true)
      : RunningService(dir, ServiceConfig{.databasePath = {}, .opsEnabled = opsEnabled}) {}
  // `config.databasePath` is replaced by one in `dir`; the scheduler by the server's.
  RunningService(const std::filesystem::path& dir, ServiceConfig config, HttpServerLimits limits = {}) {
    initCredentials();
    config.databasePath = (dir / "lumaro.sqlite3").string();
    config.schedule = scheduler_.scheduler();
    app_ = std::make_unique<ServiceApp>(std::move(config), log_);
    server_ = std::make_unique<HttpServer>(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0),
                                           [this](const HttpRequest& request, const asio::ip::address& peer) { return app_->handle(request, peer); },
                                           log_, limits);
    server_->setGate([this](const HttpRequest& header) { return app_->admit(header); });
    server_->start();
    app_->setPublicUrl("http://127.0.0.1:" + std::to_string(port()));
    thread_ = std::thread([this] { io_.run(); });
  }
  ~RunningService() { stop(); }

  // Stops the server and waits until every connection, streams included, has ended.
  void stop() {
    if (!thread_.joinable()) return;
    asio::post(io_, [this] {
      server_->stop();
      scheduler_.cancelAll();
    });
    thread_.join();
  }

  ServiceApp& app() { return *app_; }
  unsigned short port() const { return server_->localEndpoint().port(); }
  std::string log() const { return log_.str(); }

 private:
  std::ostringstream log_;
  asio::io_context io_;
  AsioScheduler scheduler_{io_};
  std::unique_ptr<ServiceApp> app_;
  std::unique_ptr<HttpServer> server_;
  std::thread thread_;
};

struct Answer {
  int status = 0;
  boost::json::value body;
  std::string text;
  std::map<std::string, std::string> headers;

  const boost::json::value& operator[](std::string_view key) const { return body.as_object().at(key); }
  std::string str(std::string_view key) const { return std::string(body.as_object().at(key).as_string()); }
};

// One keep-alive connection.
class Client {
 public:
  // `from`: the loopback address to connect from (127.0.0.2 is another client machine).
  explicit Client(unsigned short port, const char* from = nullptr)
      : io_(std::make_shared<asio::io_context>()), socket_(*io_), port_(port), from_(from ? from : "") {
    connect();
  }

  std::string token;

  Answer send(http::verb method, const std::string& target, std::optional<std::string> body = std::nullopt) {
    return sendTo(method, "/api" + target, std::move(body), token.empty() ? Headers{} : Headers{{"Authorization", "Bearer " + token}});
  }

  using Headers = std::vector<std::pair<std::string, std::string>>;
  // Any path of the service, with exactly the given headers (no bearer token unless given).
  Answer sendTo(http::verb method, const std::string& target, std::optional<std::string> body, const Headers& headers) {
    http::request<http::string_body> request{method, target, 11};
    request.set(http::field::host, "127.0.0.1");
    for (const auto& [name, value] : headers) request.set(name, value);
    if (body) {
      if (request[http::field::content_type].empty()) request.set(http::field::content_type, "application/json");
      request.body() = *body;
    }
    request.prepare_payload();
    std::optional<http::response_parser<http::string_body>> parser;
    const auto exchange = [&] {
      parser.emplace();
      parser->body_limit(std::size_t{1} << 30);
      http::write(socket_, request);
      http::read(socket_, buffer_, *parser);
    };
    try {
      exchange();
    } catch (const boost::system::system_error&) {
      // The service closed the kept-alive connection meanwhile: a new one, as any HTTP client does.
      socket_ = tcp::socket(*io_);
      buffer_.clear();
      connect();
      exchange();
    }
    const auto& response = parser->get();
    Answer answer{static_cast<int>(response.result_int()), nullptr, response.body()};
    for (const auto& field : response) answer.headers[std::string(field.name_string())] = std::string(field.value());
    boost::system::error_code error;
    auto parsed = boost::json::parse(answer.text, error);
    if (!error) answer.body = std::move(parsed);
    return answer;
  }
  Answer send(http::verb method, const std::string& target, const char* body) {
    return send(method, target, std::optional<std::string>(body));
  }
  Answer send(http::verb method, const std::string& target, const boost::json::value& body) {
    return send(method, target, boost::json::serialize(body));
  }

  Answer login(const std::string& username, const std::string& password) {
    auto answer = send(http::verb::post, "/auth/login", boost::json::value{{"username", username}, {"password", password}});
    if (answer.status == 200) token = answer.str("token");
    return answer;
  }

 private:
  void connect() {
    if (!from_.empty()) {
      socket_.open(tcp::v4());
      socket_.bind(tcp::endpoint(asio::ip::make_address(from_), 0));
    }
    socket_.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_));
  }

  std::shared_ptr<asio::io_context> io_;
  tcp::socket socket_;
  boost::beast::flat_buffer buffer_;
  unsigned short port_;
  std::string from_;
};

// Reads from `socket` into `text` until `done()`, the connection ends or
// `deadline` passes; true when the connection ended.
template <typename Done>
bool readFor(asio::io_context& io, tcp::socket& socket, std::string& text, std::chrono::steady_clock::time_point deadline,
             Done done) {
  char chunk[4096];
  while (!done()) {
    bool finished = false;
    boost::system::error_code error;
    std::size_t size = 0;
    socket.async_read_some(asio::buffer(chunk), [&](const boost::system::error_code& e, std::size_t n) {
      error = e;
      size = n;
      finished = true;
    });
    io.restart();
    io.run_until(deadline);
    if (!finished) {
      socket.cancel();
      io.restart();
      io.run();
      text.append(chunk, size);
      return false;
    }
    text.append(chunk, size);
    if (error) return true;
  }
  return false;
}

// A connection driven by hand: requests sent in part, or never finished, and
// whatever the service answers read with a time limit.
class RawConnection {
 public:
  // `receiveBuffer`: a small one makes the service's writes block as soon as this side stops reading.
  explicit RawConnection(unsigned short port, std::optional<int> receiveBuffer = std::nullopt) : socket_(io_) {
    socket_.open(tcp::v4());
    if (receiveBuffer) socket_.set_option(asio::socket_base::receive_buffer_size(*receiveBuffer));
    socket_.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  }

  // False when the service has already closed the connection.
  bool send(std::string_view bytes) {
    boost::system::error_code error;
    asio::write(socket_, asio::buffer(bytes.data(), bytes.size()), error);
    return !error;
  }
  // Reads until the text holds `until` (when given), the service closes the
  // connection, or `limit` passes; returns all read so far.
  const std::string& read(std::chrono::milliseconds limit, std::string_view until = {}) {
    const auto holds = [&] { return !until.empty() && text_.find(until) != std::string::npos; };
    if (!closed_ && readFor(io_, socket_, text_, std::chrono::steady_clock::now() + limit, holds)) closed_ = true;
    return text_;
  }
  bool closed() const { return closed_; }
  // The status of the first answer read, 0 when none.
  int status() const { return text_.starts_with("HTTP/1.1 ") ? std::stoi(text_.substr(9, 3)) : 0; }
  const std::string& text() const { return text_; }
  void forget() { text_.clear(); }

 private:
  asio::io_context io_;
  tcp::socket socket_;
  std::string text_;
  bool closed_ = false;
};

// The start of a request whose body is announced but not sent.
inline std::string requestHead(std::string_view method, std::string_view target, std::size_t length,
                               std::string_view extraHeaders = {}) {
  return std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
         "Content-Length: " + std::to_string(length) + "\r\n" + std::string(extraHeaders) + "\r\n";
}

inline constexpr const char* DEMO_PASSWORD = "segreto-demo-1";
inline constexpr std::int64_t DEMO_SEEDED_AT = 1'765'800'000'000;

// Seeds the demo data (with its integration token) and signs the demo owner in.
inline void signInDemoOwner(RunningService& service, Client& owner, std::int64_t seededAt = DEMO_SEEDED_AT) {
  ASSERT_TRUE(service.app().seedDemo(DEMO_PASSWORD, seededAt));
  ASSERT_EQ(owner.login("demo", DEMO_PASSWORD).status, 200);
}

// Standard Base64 with padding, as the program sends file contents.
inline std::string toBase64(std::string_view bytes) {
  static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned n = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += ALPHABET[n >> 18];
    out += ALPHABET[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? ALPHABET[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? ALPHABET[n & 63] : '=';
  }
  return out;
}

// The id of the signed-in user's store in `city`; empty when there is none.
inline std::string storeIdIn(Client& client, std::string_view city) {
  const auto me = client.send(http::verb::get, "/me");
  for (const auto& store : me["stores"].as_array()) {
    if (store.at("city").is_string() && store.at("city").get_string() == city) return std::string(store.at("id").as_string());
  }
  return {};
}

// An open event stream read with a time limit; collects the data of every
// `store_revision` event.
class EventReader {
 public:
  EventReader(unsigned short port, const std::string& storeId, const std::string& token) : socket_(io_) {
    socket_.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    http::request<http::empty_body> request{http::verb::get, "/api/stores/" + storeId + "/events", 11};
    request.set(http::field::host, "127.0.0.1");
    request.set(http::field::accept, "text/event-stream");
    request.set(http::field::authorization, "Bearer " + token);
    http::write(socket_, request);
    readUntil([this] { return raw_.find("\r\n\r\n") != std::string::npos; });
    const auto statusLine = raw_.substr(0, raw_.find("\r\n"));
    status = std::stoi(statusLine.substr(9, 3));
    headers = raw_.substr(0, raw_.find("\r\n\r\n"));
    // The service says hello at once, so a reader knows it is subscribed.
    if (status == 200) readUntil([this] { return raw_.find(": connected") != std::string::npos; });
  }

  int status = 0;
  std::string headers;

  // Waits until `count` events have arrived (or the stream ends, or 5 s pass).
  std::vector<boost::json::object> events(std::size_t count) {
    readUntil([&] { return parseEvents().size() >= count; });
    return parseEvents();
  }
  // Reads until the service ends the stream; true when it ended cleanly.
  bool readToEnd() {
    readUntil([] { return false; });
    return ended_ && raw_.ends_with("0\r\n\r\n");
  }
  const std::string& raw() const { return raw_; }

 private:
  // Reads until `done`, the end of the stream, or 5 s without the condition.
  template <typename Done>
  void readUntil(Done done) {
    if (!ended_ && readFor(io_, socket_, raw_, std::chrono::steady_clock::now() + std::chrono::seconds(5), done)) ended_ = true;
  }

  std::vector<boost::json::object> parseEvents() const {
    std::vector<boost::json::object> events;
    std::size_t at = 0;
    while ((at = raw_.find("event: store_revision\ndata: ", at)) != std::string::npos) {
      at += 28;
      const auto end = raw_.find('\n', at);
      if (end == std::string::npos) break;
      events.push_back(boost::json::parse(raw_.substr(at, end - at)).as_object());
    }
    return events;
  }

  asio::io_context io_;
  tcp::socket socket_;
  std::string raw_;
  bool ended_ = false;
};

}  // namespace lumaro::server::testing
