// The real lumaro-service executable as a child process: started with chosen
// flags (and, for descriptor tests, a small RLIMIT_NOFILE), its port read
// from its first line, its log kept, stopped with SIGTERM or killed.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace lumaro::server::testing {

class ServiceProcess {
 public:
  struct Options {
    std::vector<std::string> args;     // besides --listen 127.0.0.1:0
    std::optional<rlim_t> maxFiles;     // RLIMIT_NOFILE for the child
    std::filesystem::path logFile;      // stderr goes here
  };

  explicit ServiceProcess(const Options& options) : logFile_(options.logFile) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      const int log = ::open(options.logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(log, STDERR_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      ::close(log);
      if (options.maxFiles) {
        const rlimit limit{*options.maxFiles, *options.maxFiles};
        ::setrlimit(RLIMIT_NOFILE, &limit);
      }
      std::vector<std::string> args{LUMARO_SERVICE_BINARY, "--listen", "127.0.0.1:0"};
      args.insert(args.end(), options.args.begin(), options.args.end());
      std::vector<char*> argv;
      for (auto& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // "listening on 127.0.0.1:PORT" is the first line.
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    stdout_ = out[0];
    const auto colon = line.rfind(':');
    if (line.starts_with("listening on ") && colon != std::string::npos) port_ = static_cast<unsigned short>(std::stoi(line.substr(colon + 1)));
  }
  ~ServiceProcess() {
    if (running()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0) ::close(stdout_);
  }
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  unsigned short port() const { return port_; }
  bool started() const { return port_ != 0; }
  pid_t pid() const { return pid_; }

  // Sends SIGTERM and waits up to `limit`; the exit status, or none when it is still running.
  std::optional<int> terminate(std::chrono::milliseconds limit) {
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

  // The child's CPU time so far (user + system), from /proc.
  std::chrono::milliseconds cpuTime() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) ticks += std::stol(field);
    }
    return std::chrono::milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
  }

  std::string log() const {
    std::ifstream in(logFile_);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  bool running() const { return pid_ > 0 && !exited_; }

  pid_t pid_ = -1;
  int stdout_ = -1;
  unsigned short port_ = 0;
  bool exited_ = false;
  std::filesystem::path logFile_;
};

}  // namespace lumaro::server::testing
