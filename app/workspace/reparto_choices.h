// The departments as a picker offers them: every department with an id,
// sorted by label in Italian collation.
#pragma once

#include <vector>

#include "app/views/option_list.h"
#include "core/store/snapshot.h"

namespace lumaro::app::workspace {

enum class RepartoLabels { Plain, WithIcon };  // "Bevande", or "🥤 Bevande"
std::vector<views::Option> repartoChoices(const lumaro::store::StoreSnapshot& snapshot, RepartoLabels labels);

}  // namespace lumaro::app::workspace
