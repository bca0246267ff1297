// What every lumaro-tool command shares: reading inputs, printing JSON, failing.
#pragma once

#include <boost/json/value.hpp>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumaro::tool {

// A failure the command reports on stderr with exit status 1; the message is
// printed as it is (the program's own Italian texts where it has one).
struct ToolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ToolContext {
  std::int64_t nowMs;  // the clock every command uses (--now, else the system clock)
};

using Arguments = std::span<const std::string_view>;

// The bytes of FILE, or of standard input for "-". Throws ToolError.
std::string readInput(std::string_view path);

// The bytes of an input, mapped rather than copied when it is a regular file:
// a large store or catalogue is read without a second copy in fresh memory.
// Throws ToolError as readInput does.
class InputBytes {
 public:
  explicit InputBytes(std::string_view path);
  ~InputBytes();
  InputBytes(const InputBytes&) = delete;
  InputBytes& operator=(const InputBytes&) = delete;

  std::string_view bytes() const;

 private:
  void* mapped_ = nullptr;
  std::size_t size_ = 0;
  std::string copy_;
};

// Parses an input as JSON within the tool's limits. Throws ToolError with `invalidMessage`.
boost::json::value readJsonInput(std::string_view path, std::string_view invalidMessage);

// Compact JSON and a newline on stdout.
void printJson(const boost::json::value& value);

// Throws ToolError("usage: lumaro-tool ...") unless there are exactly `count` arguments.
void expectArgumentCount(Arguments args, std::size_t count, std::string_view usage);

}  // namespace lumaro::tool
