// lumaro-tool snapshot …: migrate a stored snapshot, show its wire form, make a new one.
#pragma once

#include "tools/commands.h"

namespace lumaro::tool {

extern const CommandFamily SNAPSHOT_COMMANDS;

}  // namespace lumaro::tool
