// One line of the app log as the rules write it: the level and the Italian
// text. The session machine, the workspace rules and the desktop program's
// log share this one type, so a line travels from a rule to the log unchanged.
#pragma once

#include <string>

namespace lumaro::store {

enum class LogLevel { info, ok, error };

struct LogLine {
  LogLevel level = LogLevel::info;
  std::string text;

  friend bool operator==(const LogLine&, const LogLine&) = default;
};

}  // namespace lumaro::store
