// The real store service, started for one test with a data directory of its
// own and the demo accounts, and stopped when the fixture goes away.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <chrono>

namespace lumaro::testing {

inline constexpr char DEMO_OWNER[] = "demo";
inline constexpr char DEMO_MEMBER[] = "operatore";
inline constexpr char DEMO_PASSWORD[] = "lumaro-demo";

class RunningService {
 public:
  // Throws std::runtime_error when the service does not start or does not
  // announce its address within `startTimeout`.
  explicit RunningService(std::chrono::milliseconds startTimeout = std::chrono::seconds(30));
  ~RunningService();
  RunningService(const RunningService&) = delete;
  RunningService& operator=(const RunningService&) = delete;

  // "HOST:PORT" as the service announced it.
  const QString& address() const { return address_; }
  // The API root the client expects: "http://HOST:PORT/api".
  QUrl apiBase() const;

 private:
  QTemporaryDir dataDir_;
  QProcess process_;
  QString address_;
};

}  // namespace lumaro::testing
