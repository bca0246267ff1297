/*
 * Runs ApiClient against local servers and checks both sides of a call: the request that goes out
 * and the value or error that comes back. A scripted responder supplies complete answers, a
 * stalled server accepts and then hangs, and a plain QTcpServer stands for a closed port or a slow
 * event stream. The fixture joins one token store and one network manager to the client, and tests
 * that need another address or time-out build a client of their own from the same two. Each call
 * is a coroutine that awaitTask runs to its end, so a failure reaches the test as an exception. A
 * separate table checks how Qt's transport errors map to NetworkFailure.
 */
#include "app/service/api_client.h"

#include "support/await_task.h"
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>
#include <functional>
#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "app/service/store_event_stream.h"
#include "core/protocol/api_error.h"
#include "fake_secret_store.h"
#include "support/scripted_http_responder.h"
#include "support/stalled_server.h"
#include "support/wait_until.h"

namespace lumaro::app::service {
namespace {

using protocol::NetworkFailure;
using testing::ScriptedAnswer;

// Long enough for a local connection to be made, short enough to wait out in a test. The usual
// time-out is 30 s.
constexpr std::chrono::milliseconds SHORT_TIMEOUT{300};

// The order of the members matters: they are built from top to bottom and destroyed in reverse.
// The token store is given the secret store, and the client is given the network manager, the
// responder's address and the token store, so each must be declared after what it is built from.
class ApiClientTest : public ::testing::Test {
 protected:
  testing::ScriptedHttpResponder responder;
  testing::FakeSecretStore secrets;
  ApiTokenStore tokens{secrets, [](const QString&) {}};
  QNetworkAccessManager network;
  // The base address ends in "/api", so a call for "/me" reaches the responder as "/api/me".
  // Answers are scripted under the long form, while error messages quote the short one.
  ApiClient client{network, QUrl(responder.baseUrl().toString() + "/api"), tokens};

  // The ApiError the call fails with; fails the test when it succeeds.
  protocol::ApiError fetchError(const QString& path, ApiRequest request = {}) {
    try {
      testing::awaitTask(client.apiFetch(path, std::move(request)));
    } catch (const protocol::ApiError& error) {
      return error;
    }
    // FAIL() returns without a value and cannot be used in a function that returns one. The
    // failure is recorded here instead, and the stand-by error below has status -1, which no row
    // of the table expects.
    ADD_FAILURE() << "expected an ApiError for " << path.toStdString();
    return protocol::ApiError("", -1);
  }
};

// One scripted answer and the error it must become. hasBody tells whether the error carries the
// parsed JSON, which is so only for the rows whose answer is complete JSON.
struct FailureCase {
  std::string name;
  ScriptedAnswer answer;
  int status;
  std::string message;
  bool hasBody;
};

class ApiFetchFailure : public ApiClientTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ApiFetchFailure, TurnsTheAnswerIntoAnItalianError) {
  const auto& c = GetParam();
  responder.answer("/api/me", c.answer);
  const auto error = fetchError("/me");
  EXPECT_EQ(error.status(), c.status);
  EXPECT_EQ(std::string(error.what()), c.message);
  EXPECT_EQ(error.body().has_value(), c.hasBody);
}

// The message is chosen in steps. A usable "error" member wins; a blank one, " ", gives way to
// "message". Without JSON, plain text is quoted but cut, so 300 characters become 200, while an
// HTML page is replaced by a fixed sentence. An empty answer leaves "API 500: /me". The last two
// rows show that status 200 is still a failure when the body cannot be read as JSON, and that the
// error then keeps status 200.
INSTANTIATE_TEST_SUITE_P(
    Table, ApiFetchFailure,
    ::testing::Values(
        FailureCase{"notFoundJson", {404, "application/json", R"({"error":"Not found"})"}, 404, "Not found", true},
        FailureCase{"htmlBadGateway", {502, "text/html", "<!DOCTYPE html><html><body>502</body></html>"}, 502,
                    "API 502: risposta non JSON. Riprova.", false},
        FailureCase{"longPlainText", {500, "text/plain", QByteArray(300, 'x')}, 500, std::string(200, 'x'), false},
        FailureCase{"blankErrorWithMessage",
                    {400, "application/json", R"({"error":" ","message":"Campo mancante"})"}, 400,
                    "Campo mancante", true},
        FailureCase{"emptyError", {500, "application/json", ""}, 500, "API 500: /me", false},
        FailureCase{"okAsText", {200, "text/plain", "ok"}, 200, "API risposta non JSON su /me.", false},
        FailureCase{"truncatedJson", {200, "application/json", R"({"user":{"id":)"}, 200,
                    "API risposta non JSON su /me.", false}),
    [](const auto& info) { return info.param.name; });

TEST_F(ApiClientTest, EmptySuccessGivesNoneAndJsonIsParsed) {
  responder.answer("/api/empty", {204, "application/json", ""});
  responder.answer("/api/me", {200, "application/json", R"({"user":{"id":"u1"}})"});
  // An empty 204 is a success with no value, unlike the empty 500 in the table above, which
  // throws.
  EXPECT_EQ(testing::awaitTask(client.apiFetch("/empty")), std::nullopt);
  EXPECT_EQ(testing::awaitTask(client.apiFetch("/me")), boost::json::parse(R"({"user":{"id":"u1"}})"));
}

TEST_F(ApiClientTest, SendsTheTokenAndTheJsonContentTypeOnlyWithABody) {
  secrets.secrets.insert(TOKEN_KEY, "tok-123");
  responder.answer("/api/stores/s1", {200, "application/json", "{}"});
  // Three requests that differ in body and headers: a body alone gets the JSON content type, no
  // body gets none, and a content type given by the caller replaces the default, even in lower
  // case.
  testing::awaitTask(client.apiFetch("/stores/s1", {.method = "DELETE", .body = QByteArray(R"({"a":1})")}));
  testing::awaitTask(client.apiFetch("/stores/s1", {.method = "POST"}));
  testing::awaitTask(client.apiFetch("/stores/s1", {.method = "PUT", .body = QByteArray("x"), .headers = {{"content-type", "text/plain"}}}));

  const auto& requests = responder.requests();
  // ASSERT stops the test here, since the lines below index the list and would read past its end
  // if a request were absent.
  ASSERT_EQ(requests.size(), 3);
  EXPECT_EQ(requests[0].method, "DELETE");
  EXPECT_EQ(requests[0].headers.value("content-type"), "application/json");
  EXPECT_EQ(requests[0].headers.value("authorization"), "Bearer tok-123");
  EXPECT_EQ(requests[0].body, R"({"a":1})");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_FALSE(requests[1].headers.contains("content-type"));
  EXPECT_EQ(requests[2].headers.value("content-type"), "text/plain");
}

TEST_F(ApiClientTest, WithoutAReadableTokenSendsNoAuthorization) {
  secrets.secrets.insert(TOKEN_KEY, "tok-123");
  // The token stays in the store but reads are refused, so the request must go out without the
  // header rather than fail.
  secrets.readable = false;
  responder.answer("/api/me", {200, "application/json", "{}"});
  testing::awaitTask(client.apiFetch("/me"));
  ASSERT_EQ(responder.requests().size(), 1);
  EXPECT_FALSE(responder.requests().first().headers.contains("authorization"));
}

TEST_F(ApiClientTest, NoAnswerIsStatusZeroWithTheItalianFailureText) {
  // Port 0 lets the system pick a free port. Closing the server again leaves an address where
  // nothing listens, so the connection is refused at once instead of timing out.
  QTcpServer closed;
  closed.listen(QHostAddress::LocalHost, 0);
  const auto port = closed.serverPort();
  closed.close();
  ApiClient unreachable{network, QUrl(QString("http://127.0.0.1:%1/api").arg(port)), tokens};
  const auto refused = protocol::networkFailureMessage(NetworkFailure::refused);
  try {
    testing::awaitTask(unreachable.apiFetch("/me"));
    FAIL() << "expected an ApiError";
  } catch (const protocol::ApiError& error) {
    EXPECT_EQ(error.status(), 0);
    EXPECT_EQ(std::string(error.what()), refused);
  }
  try {
    testing::awaitTask(unreachable.apiFetchBlob("/media/m1"));
    FAIL() << "expected a failure";
  } catch (const std::runtime_error& error) {
    // The blob call is held only to the text here, so the wider std::runtime_error is caught;
    // apiFetch above must throw an ApiError with status 0.
    EXPECT_EQ(std::string(error.what()), refused);
  }
}

struct TransportErrorCase {
  const char* name;
  QNetworkReply::NetworkError error;
  NetworkFailure failure;
};

class NetworkFailureOf : public ::testing::TestWithParam<TransportErrorCase> {};

TEST_P(NetworkFailureOf, NamesWhatWentWrong) {
  EXPECT_EQ(networkFailureOf(GetParam().error), GetParam().failure);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NetworkFailureOf,
    ::testing::Values(
        TransportErrorCase{"connectionRefused", QNetworkReply::ConnectionRefusedError,
                           NetworkFailure::refused},
        TransportErrorCase{"hostNotFound", QNetworkReply::HostNotFoundError, NetworkFailure::hostNotFound},
        TransportErrorCase{"timeout", QNetworkReply::TimeoutError, NetworkFailure::timedOut},
        // What the transfer time-out ends a call with.
        TransportErrorCase{"cancelledByTheTimeOut", QNetworkReply::OperationCanceledError,
                           NetworkFailure::timedOut},
        TransportErrorCase{"remoteClosed", QNetworkReply::RemoteHostClosedError, NetworkFailure::closed},
        TransportErrorCase{"tlsHandshake", QNetworkReply::SslHandshakeFailedError,
                           NetworkFailure::secureChannel},
        TransportErrorCase{"networkDown", QNetworkReply::TemporaryNetworkFailureError,
                           NetworkFailure::offline},
        TransportErrorCase{"sessionFailed", QNetworkReply::NetworkSessionFailedError,
                           NetworkFailure::offline},
        TransportErrorCase{"proxyRefused", QNetworkReply::ProxyConnectionRefusedError, NetworkFailure::proxy},
        TransportErrorCase{"proxyAuthentication", QNetworkReply::ProxyAuthenticationRequiredError,
                           NetworkFailure::proxy},
        TransportErrorCase{"unknown", QNetworkReply::UnknownNetworkError, NetworkFailure::other},
        TransportErrorCase{"protocolFailure", QNetworkReply::ProtocolFailure, NetworkFailure::other}),
    [](const auto& info) { return std::string(info.param.name); });

// A call whose token fires while the service hangs ends at once with
// Cancelled, not as a failure; one whose token has fired is never sent.
TEST_F(ApiClientTest, ACancelledCallEndsAtOnceAndUnsent) {
  testing::StalledServer stalled;
  ApiClient slowClient{network, stalled.apiBase(), tokens};  // the usual 30 s time-out
  // Each lambda is a coroutine that uses its captures after it first suspends. Those captures live
  // in the lambda object, not in the coroutine, so this array must outlive the tasks started from
  // it.
  const std::function<QCoro::Task<void>(const CancelToken*)> calls[] = {
      [&](const CancelToken* cancel) -> QCoro::Task<void> {
        auto fetching = slowClient.apiFetch("/me", {.cancel = cancel});
        co_await std::move(fetching);
      },
      [&](const CancelToken* cancel) -> QCoro::Task<void> {
        auto fetching = slowClient.apiFetchBlob("/media/m1", {.cancel = cancel});
        co_await std::move(fetching);
      },
  };
  for (const auto& call : calls) {
    CancelToken cancel;
    const auto accepted = stalled.acceptedCount();
    auto running = call(&cancel);
    // Waits until the server has accepted the connection, so that the token fires on a request
    // under way and not on one still to be sent.
    ASSERT_TRUE(testing::waitUntil([&] { return stalled.acceptedCount() > accepted; }));
    QElapsedTimer clock;
    clock.start();
    cancel.cancel();
    EXPECT_THROW(testing::awaitTask(std::move(running), std::chrono::seconds(10)), Cancelled);
    // One second is far below the client's 30 s time-out, so a call that ended by timing out could
    // not pass.
    EXPECT_LT(clock.elapsed(), 1'000);
    // Fired already: not sent at all.
    EXPECT_THROW(testing::awaitTask(call(&cancel), std::chrono::seconds(10)), Cancelled);
    // Gives a request sent by mistake 50 ms to arrive. The count must then have grown by one in
    // all, from the first call of this round.
    testing::spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(stalled.acceptedCount(), accepted + 1);
  }
}

// A service that accepts and then hangs, before answering or in the middle
// of its answer: every call ends with the time-out as no answer at all.
TEST_F(ApiClientTest, AStalledServiceEndsTheCallAfterTheTimeOut) {
  // The second prefix promises 40 bytes and delivers only the 8 of {"user":, so the client has a
  // status of 200 and part of a body when the time-out strikes. The error must still have status
  // 0.
  const QByteArray prefixes[] = {
      "",
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 40\r\n\r\n{\"user\":",
  };
  const auto timedOut = protocol::networkFailureMessage(NetworkFailure::timedOut);
  for (const auto& prefix : prefixes) {
    testing::StalledServer stalled(prefix);
    ApiClient client{network, stalled.apiBase(), tokens, SHORT_TIMEOUT};
    QElapsedTimer clock;
    clock.start();
    try {
      testing::awaitTask(client.apiFetch("/me"), std::chrono::seconds(10));
      ADD_FAILURE() << "expected an ApiError";
    } catch (const protocol::ApiError& error) {
      EXPECT_EQ(error.status(), 0);
      EXPECT_EQ(std::string(error.what()), timedOut);
    }
    // Allows the timer to fire up to 50 ms early: with a 300 ms time-out, anything from 250 ms on
    // passes. Ending sooner would mean that the call failed for another reason.
    EXPECT_GE(clock.elapsed(), SHORT_TIMEOUT.count() - 50);
    // Read before the blob call, which may connect again. One connection shows that a timed-out
    // call is not repeated by itself.
    EXPECT_EQ(stalled.acceptedCount(), 1);
    try {
      testing::awaitTask(client.apiFetchBlob("/media/m1"), std::chrono::seconds(10));
      ADD_FAILURE() << "expected a failure";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), timedOut);
    }
  }
}

// The event stream may rightly stay quiet for longer than any call: the
// calls' time-out never ends it.
TEST_F(ApiClientTest, TheEventStreamOutlivesTheCallTimeOut) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
    auto* socket = server.nextPendingConnection();
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n");
    // The event comes after 900 ms, three times the client's time-out, so the stream must have
    // lived through it. The socket is the timer's context object, so the callback is dropped if
    // the socket is destroyed first.
    QTimer::singleShot(3 * SHORT_TIMEOUT, socket, [socket] {
      socket->write(
          "event: store_revision\ndata: {\"storeId\":\"s1\",\"revision\":\"8\",\"actorUserId\":\"u2\","
          "\"productIds\":[],\"kinds\":[]}\n\n");
    });
  });
  ApiClient client{network, QUrl(QString("http://127.0.0.1:%1/api").arg(server.serverPort())), tokens,
                   SHORT_TIMEOUT};
  CancelToken cancel;
  std::vector<protocol::StoreLiveEvent> events;
  // The stream would stay open after its event, so the handler fires the token to end it.
  // openStoreEvents then returns normally, whereas a cancelled apiFetch throws Cancelled.
  auto streaming = openStoreEvents(
      client, network, "s1", [](std::string_view) { return true; },
      [&](const protocol::StoreLiveEvent& event) {
        events.push_back(event);
        cancel.cancel();
      },
      cancel);
  testing::awaitTask(std::move(streaming), std::chrono::seconds(10));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].revision, "8");
}

TEST_F(ApiClientTest, BlobGivesBytesOrTheStatusMessage) {
  // The length is given because these are raw bytes, not text: 0x89, three letters, CR and LF make
  // 6.
  responder.answer("/api/stores/s1/design-templates/d1/preview",
                   {200, "image/png", QByteArray("\x89PNG\r\n", 6)});
  responder.answer("/api/stores/s1/design-templates/d2/preview",
                   {500, "application/json", R"({"error":"x"})"});

  const auto blob = testing::awaitTask(client.apiFetchBlob("/stores/s1/design-templates/d1/preview"));
  EXPECT_EQ(blob.bytes, QByteArray("\x89PNG\r\n", 6));
  EXPECT_EQ(blob.contentType, "image/png");
  try {
    testing::awaitTask(client.apiFetchBlob("/stores/s1/design-templates/d2/preview"));
    FAIL() << "expected an ApiError";
  } catch (const protocol::ApiError& error) {
    EXPECT_EQ(error.status(), 500);
    // A failed blob call does not read the answer's JSON: the message is built from status and
    // path, and the "x" that the service sent appears nowhere.
    EXPECT_EQ(std::string(error.what()), "API 500: /stores/s1/design-templates/d2/preview");
    EXPECT_FALSE(error.body().has_value());
  }
}

}  // namespace
}  // namespace lumaro::app::service
