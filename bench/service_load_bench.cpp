// Load on a real lumaro-service (in process, on 127.0.0.1, temporary
// database): N clients send small batches of operations (a price patch and
// its queue entry) to five stores for a fixed time
// while M event streams listen. Reports requests per second, latency
// percentiles, and whether every stream received every revision of its store.
// Alongside, optionally, S connections that never send a request (each one
// reopened when the service cuts it off) and G clients sending sign-ins with
// a wrong password as fast as they are answered.
//
//   bench_service_load [--seconds 30] [--clients 50] [--streams 50] [--stalled 0] [--guessers 0]
#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/credentials.h"
#include "server/demo_seed.h"
#include "server/http_server.h"
#include "server/service_app.h"

namespace {
namespace asio = boost::asio;
namespace http = boost::beast::http;
namespace json = boost::json;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// The service runs on one thread of this process while blocking clients on other threads drive it
// over TCP. The order of the steps carries the result: streams must be connected before the first
// write or they would miss revisions, the final revisions are read once the writers have ended,
// and the server is stopped before the readers are joined, since a reader leaves its loop on a
// read error alone. Each reader fills its own list, which main examines after the join, so those
// lists need no lock.
constexpr const char* PASSWORD = "bench-password";

// One blocking connection, reused for successive requests by a single thread. The socket is built
// from `io`, so `io` must stay declared before it. `buffer` outlives each call because a read may
// take in bytes beyond the current response. Network failures come out as
// boost::system::system_error.
struct Connection {
  asio::io_context io;
  tcp::socket socket{io};
  boost::beast::flat_buffer buffer;
  explicit Connection(unsigned short port) { socket.connect({asio::ip::make_address("127.0.0.1"), port}); }

  http::response<http::string_body> send(http::verb method, const std::string& target, const std::string& token,
                                         const std::string& body = {}) {
    // 11 means HTTP/1.1, where the connection stays open between requests by default.
    http::request<http::string_body> request{method, target, 11};
    request.set(http::field::host, "127.0.0.1");
    if (!token.empty()) request.set(http::field::authorization, "Bearer " + token);
    request.body() = body;
    // Sets Content-Length from the body, so it has to follow the body's assignment.
    request.prepare_payload();
    http::write(socket, request);
    http::response_parser<http::string_body> parser;
    // Raises the limit to 1 GiB, as a whole store snapshot can exceed the parser's default.
    parser.body_limit(std::size_t{1} << 30);
    http::read(socket, buffer, parser);
    return parser.release();
  }
};

// Reads one event stream to its end, keeping the revisions it saw.
void readStream(unsigned short port, const std::string& storeId, const std::string& token,
                std::vector<std::int64_t>& revisions, std::atomic<int>& ready) {
  Connection connection(port);
  http::request<http::empty_body> request{http::verb::get, "/api/stores/" + storeId + "/events", 11};
  request.set(http::field::host, "127.0.0.1");
  request.set(http::field::authorization, "Bearer " + token);
  http::write(connection.socket, request);
  // Holds the raw bytes of the response: no HTTP parser is used, so headers and any chunk framing
  // pass through here too and the text is simply searched.
  std::string pending;
  char chunk[65536];
  bool counted = false;
  boost::system::error_code error;
  constexpr std::string_view marker = "\"revision\":\"";
  while (true) {
    const auto size = connection.socket.read_some(asio::buffer(chunk), error);
    if (error) break;
    pending.append(chunk, size);
    // Counts this stream once, as main holds the writers back until `ready` reaches the number of
    // streams.
    if (!counted && pending.find(": connected") != std::string::npos) {
      counted = true;
      ++ready;
    }
    std::size_t at = 0;
    while (true) {
      const auto found = pending.find(marker, at);
      if (found == std::string::npos) break;
      const auto end = pending.find('"', found + marker.size());
      // The number is cut off by the end of the read: `at` stays before its marker, so the next
      // read completes it.
      if (end == std::string::npos) break;
      revisions.push_back(std::stoll(pending.substr(found + marker.size(), end - found - marker.size())));
      at = end;
    }
    // Drops what has been handled. With no complete revision found, the last 64 bytes stay (of
    // 200, the first 136 go), enough for a split 12-character marker and a 19-digit number, so
    // nothing is lost between reads or counted twice.
    pending.erase(0, at == 0 ? (pending.size() > 64 ? pending.size() - 64 : 0) : at);
  }
}

// Keeps one connection open that sends nothing, reopening it whenever the
// service closes it, until `stop`.
void stallConnection(unsigned short port, const std::atomic<bool>& stop, std::atomic<long>& reopened) {
  while (!stop) {
    // A new context each time round, because one that has run out of work stops and would not run
    // again without a restart.
    asio::io_context io;
    tcp::socket socket(io);
    boost::system::error_code error;
    socket.connect({asio::ip::make_address("127.0.0.1"), port}, error);
    if (error) {
      // Keeps a refused connection from turning this loop into a busy one.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    char byte = 0;
    // Returns when the service gives up on it (or the bench ends and stops it).
    socket.async_read_some(asio::buffer(&byte, 1), [](const boost::system::error_code&, std::size_t) {});
    // run_one_for gives 0 when its 100 ms pass with nothing done, so `stop` is noticed within
    // about that time; it gives 1 once the read has ended.
    while (!stop && io.run_one_for(std::chrono::milliseconds(100)) == 0) {
    }
    ++reopened;
  }
}

// Wrong passwords as fast as the service answers them.
void guessPasswords(unsigned short port, const std::atomic<bool>& stop, std::atomic<long>& refused, std::atomic<long>& tried) {
  // Empty whenever a new connection is needed: at the start, after an error, and after an answer
  // that closes the connection.
  std::optional<Connection> connection;
  for (long n = 0; !stop; ++n) {
    try {
      if (!connection) connection.emplace(port);
      const auto answer = connection->send(http::verb::post, "/api/auth/login", "",
                                           R"({"username":"demo","password":"guess-)" + std::to_string(n) + R"("})");
      // Reached once an answer has arrived, so an attempt broken off by a network error is not
      // counted as a try.
      ++tried;
      // 429 is "Too Many Requests"; these answers are also part of `tried`.
      if (answer.result_int() == 429) ++refused;
      if (!answer.keep_alive()) connection.reset();
    } catch (const boost::system::system_error&) {
      connection.reset();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 30;
  int clients = 50;
  int streams = 50;
  int stalled = 0;
  int guessers = 0;
  // Arguments are taken in pairs of flag and value; a last flag with no value is ignored, and atoi
  // turns a value that is not a number into 0.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (flag == "--seconds") seconds = value;
    else if (flag == "--clients") clients = value;
    else if (flag == "--streams") streams = value;
    else if (flag == "--stalled") stalled = value;
    else if (flag == "--guessers") guessers = value;
  }

  using namespace lumaro::server;
  initCredentials();
  // The process id keeps the databases of runs made at the same time apart.
  const auto dir = std::filesystem::temp_directory_path() / ("lumaro-service-load-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ostringstream log;
  // The streams all read with one account.
  ServiceApp app({.databasePath = (dir / "lumaro.sqlite3").string(),
                  .opsEnabled = true,
                  .nowMs = {},
                  .maxStreamsPerUser = static_cast<std::size_t>(streams) + 1},
                 log);
  // Must use the same password as the sign-in below, which gets the token for the streams and
  // writers.
  seedDemoData(app.data(), PASSWORD, 1'765'800'000'000);
  asio::io_context io;
  // Port 0 lets the system choose a free one; the real number is read back from localEndpoint().
  HttpServer server(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0),
                    [&app](const HttpRequest& request, const asio::ip::address& peer) { return app.handle(request, peer); }, log);
  server.setGate([&app](const HttpRequest& header) { return app.admit(header); });
  server.start();
  std::thread serviceThread([&io] { io.run(); });
  const auto port = server.localEndpoint().port();

  // Setup: a token and, for each store, the ids of its products.
  Connection setup(port);
  const auto login = setup.send(http::verb::post, "/api/auth/login", "",
                                R"({"username":"demo","password":")" + std::string(PASSWORD) + "\"}");
  const auto token = std::string(json::parse(login.body()).at("token").as_string());
  std::vector<std::string> storeIds;
  std::vector<std::vector<std::string>> productIds;
  const auto me = json::parse(setup.send(http::verb::get, "/api/me", token).body());
  for (const auto& store : me.at("stores").as_array()) {
    const std::string id(store.at("id").as_string());
    auto snapshot = json::parse(setup.send(http::verb::get, "/api/stores/" + id, token).body()).at("snapshot");
    storeIds.push_back(id);
    auto& ids = productIds.emplace_back();
    for (const auto& [reparto, products] : snapshot.at("productsByReparto").as_object()) {
      for (const auto& product : products.as_array()) ids.emplace_back(product.at("id").as_string());
    }
  }

  // Sized before the threads start and not resized after, because each reader holds a reference to
  // its own entry.
  std::vector<std::vector<std::int64_t>> seen(static_cast<std::size_t>(streams));
  std::atomic<int> ready{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < streams; ++i) {
    // Streams are dealt out to the stores in turn: with five stores, stream 7 listens to store 2.
    // The check at the end repeats this calculation to find each stream's store.
    readers.emplace_back(readStream, port, storeIds[static_cast<std::size_t>(i) % storeIds.size()], token,
                         std::ref(seen[static_cast<std::size_t>(i)]), std::ref(ready));
  }
  while (ready < streams) std::this_thread::sleep_for(std::chrono::milliseconds(10));

  std::atomic<bool> stopAttackers{false};
  std::atomic<long> reopened{0};
  std::atomic<long> guessesRefused{0};
  std::atomic<long> guesses{0};
  std::vector<std::thread> attackers;
  for (int i = 0; i < stalled; ++i) attackers.emplace_back(stallConnection, port, std::cref(stopAttackers), std::ref(reopened));
  for (int i = 0; i < guessers; ++i) {
    attackers.emplace_back(guessPasswords, port, std::cref(stopAttackers), std::ref(guessesRefused), std::ref(guesses));
  }
  if (!attackers.empty()) std::this_thread::sleep_for(std::chrono::seconds(1));  // let them settle in

  std::mutex latenciesMutex;
  std::vector<double> latencies;
  std::atomic<long> failures{0};
  // One deadline for all the writers, fixed before their threads are made.
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  const auto started = Clock::now();
  std::vector<std::thread> writers;
  for (int i = 0; i < clients; ++i) {
    // `i` is captured by value since the loop goes on changing it; the rest can be references
    // because the writers are joined before main moves on.
    writers.emplace_back([&, i] {
      Connection connection(port);
      const auto store = static_cast<std::size_t>(i) % storeIds.size();
      std::vector<double> mine;
      // The deadline is tested between requests, so the last one may finish after it; the rate
      // therefore uses the time measured up to the joins.
      for (std::size_t n = 0; Clock::now() < until; ++n) {
        // Writers of the same store walk the same products in the same order, so they patch the
        // same ones at about the same time.
        const auto& product = productIds[store][n % productIds[store].size()];
        // Stays within 100 to 999, so the euro part has one digit. For n = 957 it is 157, written
        // "1,57 €"; the two decimals are made separately so that 105 gives "1,05 €" and not "1,5
        // €".
        const auto cents = 100 + static_cast<int>(n % 900);
        const auto body = json::serialize(json::value{
            {"ops", json::array{json::object{{"op", "patchProduct"},
                                             {"productId", product},
                                             {"patch", {{"price", std::to_string(cents / 100) + "," +
                                                                      std::to_string(cents % 100 / 10) +
                                                                      std::to_string(cents % 10) + " €"}}}},
                                json::object{{"op", "enqueuePrice"}, {"productId", product}, {"cents", cents}}}}});
        // Started after the body is built, so the latency covers sending the request and reading
        // the whole answer.
        const auto before = Clock::now();
        const auto answer = connection.send(http::verb::post, "/api/stores/" + storeIds[store] + "/ops", token, body);
        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        // A failed answer still has its time in the latencies.
        if (answer.result_int() != 200) ++failures;
      }
      // Each writer merges its times once, at its end, so the lock does not slow the measured
      // requests.
      std::lock_guard lock(latenciesMutex);
      latencies.insert(latencies.end(), mine.begin(), mine.end());
    });
  }
  for (auto& writer : writers) writer.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
  // Set after the writers have ended, so the side load lasts for the whole measured period.
  stopAttackers = true;
  for (auto& attacker : attackers) attacker.join();

  std::map<std::string, std::int64_t> finalRevision;
  for (const auto& id : storeIds) {
    // No writer is left to move the revision on, so this is the last one each stream should have
    // received.
    const auto answer = json::parse(setup.send(http::verb::get, "/api/stores/" + id, token).body());
    finalRevision[id] = std::stoll(std::string(answer.at("snapshotRevision").as_string()));
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));  // let the last events drain
  // Posted so that the stop runs on the service's own thread, which is the one running `io`.
  asio::post(io, [&server] { server.stop(); });
  for (auto& reader : readers) reader.join();
  serviceThread.join();

  std::sort(latencies.begin(), latencies.end());
  const auto percentile = [&](double p) {
    // Takes the lower neighbour without interpolating: for p50 of 10 values, 0.5 * 9 = 4.5 gives
    // index 4, the fifth smallest.
    return latencies.empty() ? 0.0 : latencies[static_cast<std::size_t>(p * static_cast<double>(latencies.size() - 1))];
  };
  long missing = 0;
  long duplicated = 0;
  for (int i = 0; i < streams; ++i) {
    const auto& id = storeIds[static_cast<std::size_t>(i) % storeIds.size()];
    const std::set<std::int64_t> unique(seen[static_cast<std::size_t>(i)].begin(), seen[static_cast<std::size_t>(i)].end());
    duplicated += static_cast<long>(seen[static_cast<std::size_t>(i)].size() - unique.size());
    // Every revision from 2 to the final one is expected: with a final revision of 5 and 2, 3, 3,
    // 5 seen, one is missing (4) and one is duplicated.
    for (std::int64_t revision = 2; revision <= finalRevision[id]; ++revision) missing += unique.count(revision) == 0;
  }
  long events = 0;
  for (const auto& list : seen) events += static_cast<long>(list.size());

  std::cout << "clients " << clients << ", streams " << streams << ", stores " << storeIds.size() << ", "
            << elapsed << " s\n"
            << "requests " << latencies.size() << " (" << failures << " failed), "
            << static_cast<double>(latencies.size()) / elapsed << " req/s\n"
            << "latency ms: p50 " << percentile(0.50) << ", p99 " << percentile(0.99) << ", max "
            << (latencies.empty() ? 0.0 : latencies.back()) << '\n'
            << "events delivered " << events << ", missing " << missing << ", duplicated " << duplicated << '\n';
  if (!attackers.empty()) {
    std::cout << "alongside: " << stalled << " stalled connections (reopened " << reopened << " times after being cut off), "
              << guessers << " password guessers (" << guesses << " tries, " << guessesRefused << " answered 429)\n";
  }
  std::error_code ignored;
  // The error_code form does not throw, so a folder that cannot be removed leaves the result
  // unchanged.
  std::filesystem::remove_all(dir, ignored);
  // Succeeds when each stream got every expected revision exactly once and all the writers'
  // requests were answered with 200; latency and the side load do not affect it.
  return missing == 0 && duplicated == 0 && failures == 0 ? 0 : 1;
}
