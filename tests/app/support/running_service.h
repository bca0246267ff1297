// The real store service, started for one test with a data directory of its
// own and the demo accounts, and stopped when the fixture goes away.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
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
  // announce its address within `startTimeout`. `extraArguments` go after
  // the listen, data and demo options.
  explicit RunningService(QStringList extraArguments = {},
                          std::chrono::milliseconds startTimeout = std::chrono::seconds(30));
  ~RunningService();
  RunningService(const RunningService&) = delete;
  RunningService& operator=(const RunningService&) = delete;

  // Ends the service as an operator would (SIGTERM); its data stays.
  void stop();
  // Starts it again on the same address with the same data.
  void restart();
  // Freezes it (SIGSTOP): connections are accepted and never answered.
  void pause();
  // Lets a frozen service go on (SIGCONT).
  void resume();

  // "HOST:PORT" as the service announced it.
  const QString& address() const { return address_; }
  // The API root the client expects: "http://HOST:PORT/api".
  QUrl apiBase() const;

 private:
  void start(const QString& listen);

  QStringList extraArguments_;
  std::chrono::milliseconds startTimeout_;
  QTemporaryDir dataDir_;
  QProcess process_;
  QString address_;
  bool paused_ = false;
};

}  // namespace lumaro::testing
