#include "core/workspace/device_types.h"

#include <algorithm>

#include "core/store/price.h"

namespace lumaro::workspace {

std::vector<std::string> getEnabledDeviceTypes(std::string_view current,
                                               std::span<const lumaro::store::DeviceProfile> profiles) {
  std::vector<std::string> types;
  const auto add = [&](std::string_view type) {
    const std::string_view trimmed = lumaro::store::trimWhitespace(type);
    if (trimmed.empty() || std::find(types.begin(), types.end(), trimmed) != types.end()) return;
    types.emplace_back(trimmed);
  };
  for (const auto& profile : profiles) add(profile.tagType);
  add(current);
  return types;
}

}  // namespace lumaro::workspace
