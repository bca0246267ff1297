// A TCP server on 127.0.0.1 that accepts every connection, writes `prefix`
// (nothing by default, or the start of an answer) and then stays silent,
// as a service that hangs does.
#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace lumaro::testing {

class StalledServer {
 public:
  explicit StalledServer(QByteArray prefix = {}) : prefix_(std::move(prefix)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (auto* socket = server_.nextPendingConnection()) {
        socket->write(prefix_);
        accepted_ << socket;
      }
    });
  }

  // The API root on this server: "http://127.0.0.1:PORT/api".
  QUrl apiBase() const { return QUrl(QString("http://127.0.0.1:%1/api").arg(server_.serverPort())); }
  qsizetype acceptedCount() const { return accepted_.size(); }

 private:
  QByteArray prefix_;
  QTcpServer server_;
  QList<QTcpSocket*> accepted_;  // children of the server
};

}  // namespace lumaro::testing
