// lumaro-tool ops …, merge … and import …: store operations, the three-way
// merge and the effect of catalogue and tag imports on a snapshot.
#pragma once

#include "tools/commands.h"

namespace lumaro::tool {

extern const CommandFamily OPS_COMMANDS;
extern const CommandFamily MERGE_COMMANDS;
extern const CommandFamily IMPORT_COMMANDS;

}  // namespace lumaro::tool
