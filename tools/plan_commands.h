// lumaro-tool plan …: normalise, check and merge store plans, and print the sample plan.
#pragma once

#include "tools/commands.h"

namespace lumaro::tool {

extern const CommandFamily PLAN_COMMANDS;

}  // namespace lumaro::tool
