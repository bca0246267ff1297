// The texts shown for a fixture, and whether it belongs to a department.
#pragma once

#include <string>
#include <string_view>

#include "core/plan/store_plan.h"

namespace lumaro::plan {

// "Scaffale", "Isola" or "Muro"; "Scaffale" for any other type or no fixture.
std::string_view gondolaTypeLabel(const Gondola* gondola);

// Width and depth rounded half up to whole plan units: "120 × 16".
std::string gondolaSizeLabel(const Gondola& gondola);

// A fixture is assigned when its repartoId holds more than white space.
bool hasRepartoAssignment(const Gondola* gondola);

// Only assigned fixtures get a pin on the map.
bool shouldShowPin(const Gondola* gondola);

}  // namespace lumaro::plan
