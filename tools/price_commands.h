// lumaro-tool price …: read, format, change and compare prices as the program does.
#pragma once

#include "tools/commands.h"

namespace lumaro::tool {

extern const CommandFamily PRICE_COMMANDS;

}  // namespace lumaro::tool
