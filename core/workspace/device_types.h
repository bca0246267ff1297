// The device types a product dialog offers.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/snapshot.h"
#include "core/workspace/display_profiles.h"

namespace lumaro::workspace {

// The distinct trimmed non-empty types of the store's profiles in order, then
// the trimmed current type when it is not blank and not listed yet. Built-in
// profiles are not added: a store without profiles offers only the current type.
std::vector<std::string> getEnabledDeviceTypes(std::string_view current,
                                               std::span<const lumaro::store::DeviceProfile> profiles);
// Without a profile list: the registry's types, then the current type the same way.
std::vector<std::string> getEnabledDeviceTypes(std::string_view current, const DeviceProfileRegistry& registry);

}  // namespace lumaro::workspace
