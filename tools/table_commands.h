// lumaro-tool table …, prices … and tags …: read catalogues, price lists and
// tag lists the way the import dialogs do.
#pragma once

#include "tools/commands.h"

namespace lumaro::tool {

extern const CommandFamily TABLE_COMMANDS;
extern const CommandFamily PRICES_COMMANDS;
extern const CommandFamily TAGS_COMMANDS;

}  // namespace lumaro::tool
