/*
 * Checks openStoreEvents against answers made up in the test process: a scripted HTTP responder
 * for streams that end, and a bare TCP server for one that stays open. The fixture's ApiClient
 * takes its token from a fake secret store, and delivered events gather in one list that the tests
 * compare with what was scripted. Failures are read from the ApiError that the awaited task
 * throws. The answer has to be scripted before the stream is opened.
 */
#include "app/service/store_event_stream.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include "core/protocol/api_error.h"
#include "fake_secret_store.h"
#include "support/await_task.h"
#include "support/scripted_http_responder.h"

namespace lumaro::app::service {
namespace {

using protocol::StoreLiveEvent;
using testing::awaitTask;

// The filter handed to the stream: kinds it rejects are dropped from an event, while the event
// itself is still delivered.
bool knownKind(std::string_view kind) { return kind == "put" || kind == "patchProduct"; }

class StoreEventStreamTest : public ::testing::Test {
 protected:
  testing::ScriptedHttpResponder responder;
  testing::FakeSecretStore secrets;
  ApiTokenStore tokens{secrets, [](const QString&) {}};
  QNetworkAccessManager network;
  // Built from the responder, network and tokens above, so it must stay declared after them.
  ApiClient api{network, QUrl(responder.baseUrl().toString() + "/api"), tokens};
  CancelToken cancel;
  std::vector<StoreLiveEvent> events;

  QCoro::Task<void> open(ApiClient& client) {
    return openStoreEvents(client, network, "s1", knownKind,
                           [this](const StoreLiveEvent& event) { events.push_back(event); }, cancel);
  }
};

// The first event's two data lines are joined into one JSON text; the number 3 and the kind "zap"
// are left out, giving {"p1"} and {"patchProduct"}. The keep-alive and the "other" event deliver
// nothing. The last event mixes line endings and has no closing blank line: the end of the body
// completes it.
TEST_F(StoreEventStreamTest, DeliversValidatedEventsUntilTheBodyEnds) {
  secrets.secrets.insert(TOKEN_KEY, "tok-1");
  responder.answer("/api/stores/s1/events",
                   {200, "text/event-stream",
                    ": keep-alive\n\n"
                    "event: store_revision\n"
                    "data: {\"storeId\":\"s1\",\"revision\":\"5\",\n"
                    "data: \"actorUserId\":\"u2\",\"productIds\":[\"p1\",3],\"kinds\":[\"patchProduct\",\"zap\"]}\n\n"
                    "event: other\ndata: {}\n\n"
                    "event: store_revision\r\n"
                    "data: {\"storeId\":\"s1\",\"revision\":\"6\",\"actorUserId\":\"integration\",\"productIds\":[],"
                    "\"kinds\":[\"put\"]}"});
  awaitTask(open(api));
  EXPECT_EQ(events, (std::vector<StoreLiveEvent>{{"s1", "5", "u2", {"p1"}, {"patchProduct"}},
                                                 {"s1", "6", "integration", {}, {"put"}}}));
  const auto& request = responder.requests().last();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.headers.value("accept"), "text/event-stream");
  EXPECT_EQ(request.headers.value("authorization"), "Bearer tok-1");
}

// A refused stream reads as every other refused call: the answer's `error`
// or `message`, else its text, else "SSE " + status; never a raw JSON body.
TEST_F(StoreEventStreamTest, FailureTable) {
  // Surrounding blanks are trimmed, and an `error` holding only a blank counts as missing, so the
  // 401 case falls through to `message`. JSON with neither field gives "SSE 503", and an HTML page
  // gets a fixed text instead of its markup.
  const struct {
    testing::ScriptedAnswer answer;
    int status;
    std::string message;
  } cases[] = {
      {{403, "text/plain", "  Accesso negato  "}, 403, "Accesso negato"},
      {{500, "text/plain", ""}, 500, "SSE 500"},
      {{404, "application/json", R"({"error":"Negozio non trovato"})"}, 404, "Negozio non trovato"},
      {{401, "application/json", R"({"error":" ","message":"Sessione scaduta"})"}, 401, "Sessione scaduta"},
      {{503, "application/json", R"({"retry":true})"}, 503, "SSE 503"},
      {{502, "text/html", "<html><body>Bad gateway</body></html>"}, 502, "API 502: risposta non JSON. Riprova."},
  };
  for (const auto& c : cases) {
    responder.answer("/api/stores/s1/events", c.answer);
    try {
      awaitTask(open(api));
      ADD_FAILURE() << "no failure for " << c.message;
    } catch (const protocol::ApiError& error) {
      EXPECT_EQ(error.status(), c.status);
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
  // Nothing is expected to listen on port 1, so the connection fails before any HTTP answer;
  // status 0 marks that.
  ApiClient unreachable{network, QUrl("http://127.0.0.1:1/api"), tokens};
  try {
    awaitTask(open(unreachable));
    ADD_FAILURE() << "no failure without a service";
  } catch (const protocol::ApiError& error) {
    EXPECT_EQ(error.status(), 0);
  }
}

// Keep-alives are optional: a service may close an idle stream before it
// has sent a byte. That is its orderly end, and the stream counted as open.
TEST_F(StoreEventStreamTest, AQuietStreamClosedBeforeAnyByteEndsInOrder) {
  responder.answer("/api/stores/s1/events", {200, "text/event-stream", ""});
  int connected = 0;
  awaitTask(openStoreEvents(api, network, "s1", knownKind,
                            [this](const StoreLiveEvent& event) { events.push_back(event); }, cancel,
                            [&connected] { ++connected; }));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(connected, 1);
}

// A stream that stays open: events arrive while it lasts, and cancelling ends
// the call quietly.
TEST_F(StoreEventStreamTest, EventsArriveWhileTheStreamStaysOpenAndCancelEndsIt) {
  QTcpServer server;
  // Port 0 lets the system pick a free one, which serverPort() reports below.
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
    auto* socket = server.nextPendingConnection();
    // No Content-Length is sent and the socket is not closed, so the client sees a body that has
    // not ended.
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n\r\n"
                  "event: store_revision\ndata: {\"storeId\":\"s1\",\"revision\":\"7\",\"actorUserId\":\"u2\","
                  "\"productIds\":[],\"kinds\":[]}\n\n");
  });
  ApiClient stalled{network, QUrl(QString("http://127.0.0.1:%1/api").arg(server.serverPort())), tokens};
  auto task = openStoreEvents(stalled, network, "s1", knownKind,
                              [this](const StoreLiveEvent& event) {
                                events.push_back(event);
                                // Cancelling from inside the callback is the only thing that ends
                                // this stream; if it had no effect, the 10-second limit would fail
                                // the test.
                                cancel.cancel();
                              },
                              cancel);
  awaitTask(std::move(task), std::chrono::seconds(10));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].revision, "7");
}

}  // namespace
}  // namespace lumaro::app::service
