/*
 * Answers HTTP requests from a table of canned replies. Each arrival of data calls serve(), which
 * gathers the bytes in a property of the socket until head and body are complete, records the
 * request and then looks up its answer. A reply ends the connection; a stalled request leaves it
 * open and marks the socket, and the disconnected handler counts the marked ones.
 */
#include "scripted_http_responder.h"

#include <QTcpSocket>

namespace lumaro::testing {

ScriptedHttpResponder::ScriptedHttpResponder() {
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (auto* socket = server_.nextPendingConnection()) {
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
      connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (socket->property("stalled").toBool()) ++abandoned_;
        socket->deleteLater();
      });
    }
  });
}

void ScriptedHttpResponder::answer(const QByteArray& path, ScriptedAnswer answer) {
  answers_.insert(path, std::move(answer));
}

void ScriptedHttpResponder::answer(const QByteArray& method, const QByteArray& path, ScriptedAnswer answer) {
  answers_.insert(method + ' ' + path, std::move(answer));
}

QUrl ScriptedHttpResponder::baseUrl() const {
  return QUrl(QString("http://127.0.0.1:%1").arg(server_.serverPort()));
}

void ScriptedHttpResponder::serve(QTcpSocket* socket) {
  auto buffer = socket->property("buffer").toByteArray() + socket->readAll();
  socket->setProperty("buffer", buffer);
  // TCP may deliver the head in pieces; until its blank line arrives, the bytes wait in the
  // property for the next call.
  const auto headEnd = buffer.indexOf("\r\n\r\n");
  if (headEnd < 0) return;

  RecordedRequest request;
  const auto lines = buffer.left(headEnd).split('\n');
  const auto requestLine = lines.first().trimmed().split(' ');
  request.method = requestLine.value(0);
  request.target = requestLine.value(1);
  request.path = request.target.split('?').first();
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const auto colon = lines[i].indexOf(':');
    if (colon > 0) request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
  }
  const auto length = request.headers.value("content-length", "0").toLongLong();
  // The 4 is the blank line's bytes: with headEnd 100 and a length of 20, the request is complete
  // at 124 bytes.
  if (buffer.size() - headEnd - 4 < length) return;  // wait for the rest of the body
  request.body = buffer.mid(headEnd + 4, length);
  requests_.append(request);

  const auto answer = answers_.value(request.method + ' ' + request.path,
                                     answers_.value(request.path, ScriptedAnswer{404, "text/plain", "no script"}));
  if (answer.stall) {
    socket->setProperty("stalled", true);
    return;
  }
  QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\n";
  response += "Content-Type: " + answer.contentType + "\r\n";
  response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
  response += "Connection: close\r\n\r\n" + answer.body;
  socket->write(response);
  // Closes after the pending bytes are written, so the reply is not cut short.
  socket->disconnectFromHost();
}

}  // namespace lumaro::testing
