// What one client can take from the service: nothing of a body is read
// before the request may send it, and bodies share one memory budget.
#include <gtest/gtest.h>

#include <boost/json/object.hpp>
#include <thread>

#include "server/event_hub.h"
#include "service_harness.h"

namespace lumaro::server {
namespace {
using namespace lumaro::server::testing;
namespace json = boost::json;
using namespace std::chrono_literals;

// Runs a real service per test and measures what one connection can hold of it: body memory, time
// and stream places. Each test calls start() first with the limits it needs, since until then
// there is no service, client or store id. Requests that must stay unfinished, stall or be cut off
// go through RawConnection, because Client always sends whole requests and reconnects on failure.
// The signed-in owner supplies the ids and tokens for these and checks that normal requests are
// still served beside them.
class ServiceLimits : public ::testing::Test {
 protected:
  // The order matters: members are destroyed from last to first, so the client goes first, then
  // the service joins its thread, and only then is the directory with its database removed.
  TempDir dir;
  std::unique_ptr<RunningService> service;
  std::unique_ptr<Client> owner;
  std::string storeId;
  std::string integrationToken;

  // The steps depend on each other: the client needs the port of the running service, the store
  // lookup needs the seeded data and the owner's login, and revealing the integration token needs
  // the store id.
  void start(HttpServerLimits limits = {}, ServiceConfig config = {}) {
    service = std::make_unique<RunningService>(dir.path(), std::move(config), limits);
    owner = std::make_unique<Client>(service->port());
    signInDemoOwner(*service, *owner);
    storeId = storeIdIn(*owner, "Milano");
    integrationToken = owner->send(http::verb::post, "/stores/" + storeId + "/integration/token/reveal").str("token");
  }
  // Ends with its own line break, so it can be joined with further header lines; requestHead adds
  // the blank line that closes the header.
  std::string bearer() const { return "Authorization: Bearer " + owner->token + "\r\n"; }
};

TEST_F(ServiceLimits, ARequestNotAllowedToSendItsBodyIsAnsweredOnItsHeader) {
  start();
  constexpr std::size_t HUGE = std::size_t{200} << 20;
  struct Case {
    std::string head;
    int status;
    std::string error;
  };
  // The announced length alone decides the 413 cases, for example 2 MiB for an image limited to
  // 400 KB. The wrong credentials come with 200 MiB and still expect 401, so identity is checked
  // before size. The last two announce only 10 bytes, which leaves the Expect header or the
  // missing token as the reason for refusal.
  const std::vector<Case> cases{
      {requestHead("PUT", "/api/stores/" + storeId, HUGE), 401, "Non autenticato"},
      {requestHead("POST", "/api/stores/" + storeId + "/ops", HUGE, "Authorization: Bearer nope\r\n"), 401,
       "Non autenticato"},
      {requestHead("POST", "/api/auth/login", 1 << 20), 413, "Richiesta troppo grande"},
      {requestHead("PATCH", "/api/me", HUGE, bearer()), 413, "Richiesta troppo grande"},
      {requestHead("POST", "/api/stores/" + storeId + "/documents", 30 << 20, bearer()), 413, "Il file supera i 15 MB"},
      {requestHead("POST", "/api/media/local", 2 << 20, bearer()), 413, "Immagine troppo grande (massimo 400 KB)"},
      {requestHead("POST", "/v1/integration/stores/" + storeId + "/catalog", HUGE, "X-Lumaro-Key: lmk_wrong\r\n"), 401,
       "Token mancante o non valido"},
      {requestHead("POST", "/v1/integration/stores/" + storeId + "/catalog", HUGE, "X-Lumaro-Key: " + integrationToken + "\r\n"),
       413, "Richiesta troppo grande"},
      {requestHead("PUT", "/api/stores/" + storeId, 10, bearer() + "Expect: 200-ok\r\n"), 417,
       "Richiesta non valida: Expect non supportato"},
      {requestHead("PUT", "/api/stores/" + storeId, 10, "Expect: 100-continue\r\n"), 401, "Non autenticato"},
  };
  for (const auto& c : cases) {
    RawConnection connection(service->port());
    ASSERT_TRUE(connection.send(c.head));
    // Answered without a byte of the body, and the connection closed.
    connection.read(3s);
    // status() looks at the first answer received, so a 100 Continue sent ahead of the refusal
    // would fail here as status 100.
    EXPECT_EQ(connection.status(), c.status) << c.head;
    EXPECT_NE(connection.text().find(R"({"error":")" + c.error + "\"}"), std::string::npos) << c.head << connection.text();
    EXPECT_TRUE(connection.closed()) << c.head;
  }
}

TEST_F(ServiceLimits, AnAllowedRequestIsToldToContinueAndItsBodyRead) {
  start();
  const std::string body = R"({"ops":[]})";
  RawConnection connection(service->port());
  ASSERT_TRUE(connection.send(requestHead("POST", "/api/stores/" + storeId + "/ops", body.size(), bearer() + "Expect: 100-continue\r\n")));
  EXPECT_TRUE(connection.read(3s, "\r\n\r\n").starts_with("HTTP/1.1 100 Continue\r\n")) << connection.text();
  // Without this the interim answer would stay at the front of the text and status() would return
  // 100 instead of the final 200.
  connection.forget();
  ASSERT_TRUE(connection.send(body));
  // The connection stays open after the answer, so the read needs a text to stop at; otherwise it
  // would wait the full 3 s.
  connection.read(3s, R"("applied":[]})");
  EXPECT_EQ(connection.status(), 200) << connection.text();
  EXPECT_FALSE(connection.closed());

  // Bodies without a token on routes that need none are still read.
  Client anyone(service->port());
  EXPECT_EQ(anyone.send(http::verb::post, "/auth/login", R"({"username":"demo","password":"wrong"})").status, 401);
}

TEST_F(ServiceLimits, BodiesBeingReadShareOneBudget) {
  start({.bodyBudgetBytes = 1 << 20});
  // Pads with spaces after the JSON, which a parser accepts, so size is the exact body length. It
  // must be at least 10, the length of the unpadded text, or the subtraction wraps around.
  const auto opsBody = [](std::size_t size) {
    std::string body = R"({"ops":[]})";
    body.append(size - body.size(), ' ');
    return body;
  };
  const auto target = "/api/stores/" + storeId + "/ops";
  const auto first = opsBody(800'000);
  RawConnection slow(service->port());
  // Only 1,000 of 800,000 bytes are sent, yet the whole announced length must count: 1,048,576 -
  // 800,000 leaves 248,576, too little for the 300,000 announced next. Counting only received
  // bytes would let that request in.
  ASSERT_TRUE(slow.send(requestHead("POST", target, first.size(), bearer()) + first.substr(0, 1000)));

  RawConnection other(service->port());
  ASSERT_TRUE(other.send(requestHead("POST", target, 300'000, bearer())));
  other.read(3s);
  EXPECT_EQ(other.status(), 503) << other.text();
  EXPECT_NE(other.text().find("Retry-After: 1\r\n"), std::string::npos);
  EXPECT_NE(other.text().find("Servizio occupato, riprova tra poco"), std::string::npos);

  // Small bodies still fit beside it; once the large one is read the budget is free again.
  EXPECT_EQ(owner->send(http::verb::post, "/stores/" + storeId + "/ops", R"({"ops":[]})").status, 200);
  ASSERT_TRUE(slow.send(first.substr(1000)));
  slow.read(3s, R"("applied":[]})");
  EXPECT_EQ(slow.status(), 200) << slow.text().substr(0, 200);
  // The same size that was refused above, now accepted because the large body has given its share
  // back.
  EXPECT_EQ(owner->send(http::verb::post, "/stores/" + storeId + "/ops", opsBody(300'000)).status, 200);
}

TEST_F(ServiceLimits, AHeaderOrBodyThatDoesNotArriveInTimeIsCutOff) {
  start({.headerTimeout = 300ms});
  struct Case {
    std::string name;
    std::string start;
    std::string trickle;  // sent every 100 ms
    int status;           // answered before the connection is closed, 0 for none
  };
  // Something arrives about every 100 ms, well within the 300 ms limit, so a timer restarted by
  // each arrival would never fire. The body case sends roughly 10 bytes a second and would need
  // over 15 minutes for its 10,000 bytes.
  for (const auto& c : {Case{"header", "GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\n", "X-Filler: a\r\n", 0},
                        Case{"body below the minimum rate", requestHead("POST", "/api/auth/login", 10'000), "{", 408},
                        Case{"nothing at all", "", "", 0}}) {
    RawConnection connection(service->port());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(connection.send(c.start));
    while (!connection.closed() && std::chrono::steady_clock::now() - started < 5s) {
      // The result is ignored because the service may close the connection between two rounds; the
      // read that follows notices it.
      if (!c.trickle.empty()) connection.send(c.trickle);
      // Also serves as the 100 ms pause between two sends.
      connection.read(100ms);
    }
    EXPECT_TRUE(connection.closed()) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << c.name;
    EXPECT_EQ(connection.status(), c.status) << c.name << ' ' << connection.text();
  }
  // A kept-alive connection between requests is not a slow header.
  Client client(service->port());
  EXPECT_EQ(client.send(http::verb::get, "/health").status, 200);
}

TEST_F(ServiceLimits, AClientThatStopsReadingAnAnswerIsCutOff) {
  start({.writeTimeout = 500ms});
  // Exactly 15 MiB, the largest file accepted, and 20,971,520 characters once in Base64. The
  // answer has to be far larger than the socket buffers, or the service could finish writing
  // without the client reading.
  const std::string file(std::size_t{15} << 20, 'x');
  const auto created = owner->send(http::verb::post, "/stores/" + storeId + "/documents",
                                   json::value{{"fileName", "grande.bin"}, {"contentType", "application/octet-stream"},
                                               {"fileBase64", toBase64(file)}});
  ASSERT_EQ(created.status, 201) << created.text.substr(0, 300);
  const auto documentId = std::string(created["document"].at("id").as_string());

  RawConnection reader(service->port(), 4096);
  ASSERT_TRUE(reader.send("GET /api/stores/" + storeId + "/documents/" + documentId + "/file HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                          bearer() + "\r\n"));
  // Four times the write timeout, so the service has given up before reading resumes.
  std::this_thread::sleep_for(2s);  // reading nothing
  reader.read(10s);
  EXPECT_TRUE(reader.closed());
  // The text includes the response header, so being shorter than the file proves that the answer
  // was cut short.
  EXPECT_LT(reader.text().size(), file.size());
  // Everyone else is served meanwhile and after.
  EXPECT_EQ(owner->send(http::verb::get, "/me").status, 200);
}

TEST_F(ServiceLimits, EventStreamsHoldNoRequestPlaceAndHaveTheirOwnLimitPerAccount) {
  start({.maxConnections = 2}, ServiceConfig{.databasePath = {}, .maxStreamsPerUser = 2});
  Client member(service->port());
  ASSERT_EQ(member.login("operatore", DEMO_PASSWORD).status, 200);
  const auto torino = storeIdIn(*owner, "Torino");
  // The owner's two streams are in different stores and the third is still refused, so the limit
  // counts per account across stores. The member's stream in the same store as the first is
  // accepted, so it does not count per store.
  EventReader first(service->port(), storeId, owner->token);
  EventReader second(service->port(), torino, owner->token);
  EventReader third(service->port(), storeId, owner->token);
  EventReader members(service->port(), storeId, member.token);
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(second.status, 200);
  EXPECT_EQ(third.status, 429);
  EXPECT_NE(third.headers.find("429"), std::string::npos);
  EXPECT_EQ(members.status, 200);

  // Three streams are open, yet two requests at a time are served.
  RawConnection one(service->port());
  RawConnection two(service->port());
  for (auto* connection : {&one, &two}) {
    ASSERT_TRUE(connection->send("GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  }
  // The comma makes the read finish before the status is taken from the text.
  for (auto* connection : {&one, &two}) EXPECT_EQ((connection->read(5s, "\"ok\":true"), connection->status()), 200);

  // A third request waits for a place, and gets one when an idle connection is let go.
  EXPECT_EQ(owner->send(http::verb::get, "/me").status, 200);
  // The owner's first stream and the member's; the second belongs to the other store, and the
  // refused third must not be counted.
  EXPECT_EQ(service->app().events().openStreams(storeId), 2u);
}

}  // namespace
}  // namespace lumaro::server
