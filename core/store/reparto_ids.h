// Ids of departments made from their labels.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/store/snapshot.h"

namespace lumaro::store {

// "rep-" + the label's slug: trimmed, lower-cased, every run of characters
// other than a–z and 0–9 replaced by one "-", no "-" at either end. A label
// without such characters gets newId("rep", nowMs).
std::string slugifyRepartoId(std::string_view label, std::int64_t nowMs);

// The id itself, or id + "-" + nowMs in base 36 when a department already has
// it, followed by "-2", "-3", … while that is taken too (one import can make
// several departments in the same millisecond).
std::string ensureUniqueRepartoId(std::string_view id, std::span<const Reparto> repartos, std::int64_t nowMs);

}  // namespace lumaro::store
