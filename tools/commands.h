// The command families of lumaro-tool. Each takes the words after its family
// name ("price parse 3,49" → {"parse", "3,49"}) and returns the exit status.
#pragma once

#include "tools/tool_io.h"

namespace lumaro::tool {

struct CommandFamily {
  std::string_view name;
  std::string_view usage;  // one line per command, for --help
  int (*run)(Arguments args, const ToolContext& context);
};

}  // namespace lumaro::tool
