// A tiny HTTP/1.1 responder on 127.0.0.1 that gives canned answers, for the
// answers a well-behaved store service never gives. It records every request.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QUrl>

namespace lumaro::testing {

struct ScriptedAnswer {
  int status = 200;
  QByteArray contentType = "application/json";
  QByteArray body;
  bool stall = false;  // record the request and never answer, as a service that hangs
};

struct RecordedRequest {
  QByteArray method;
  QByteArray path;    // without the query
  QByteArray target;  // as sent, with the query
  QHash<QByteArray, QByteArray> headers;  // names lower-cased
  QByteArray body;
};

class ScriptedHttpResponder : public QObject {
 public:
  ScriptedHttpResponder();
  void answer(const QByteArray& path, ScriptedAnswer answer);  // path without query
  // For one method only; before the path's answer for every method.
  void answer(const QByteArray& method, const QByteArray& path, ScriptedAnswer answer);
  QUrl baseUrl() const;  // http://127.0.0.1:PORT
  const QList<RecordedRequest>& requests() const { return requests_; }
  // Stalled requests whose client gave up and closed the connection.
  int abandonedCount() const { return abandoned_; }

 private:
  void serve(QTcpSocket* socket);

  QTcpServer server_;
  QHash<QByteArray, ScriptedAnswer> answers_;  // by path, or by "METHOD path"
  QList<RecordedRequest> requests_;
  int abandoned_ = 0;
};

}  // namespace lumaro::testing
