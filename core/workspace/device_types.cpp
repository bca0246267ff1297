/*
 * Collects distinct trimmed types in first-seen order, from a profile list or from the registry,
 * and puts the current type last when it is not listed already.
 */
#include "core/workspace/device_types.h"

#include <algorithm>

#include "core/store/price.h"

namespace lumaro::workspace {

namespace {

// Adds the trimmed type when it is not blank and not listed yet.
void addType(std::vector<std::string>& types, std::string_view type) {
  const std::string_view trimmed = lumaro::store::trimWhitespace(type);
  // Matching is exact once trimmed: " ESL-35BWRY" repeats "ESL-35BWRY", while "esl-35bwry" is a
  // separate type. The view points into the caller's text, so the list stores its own copy.
  if (trimmed.empty() || std::find(types.begin(), types.end(), trimmed) != types.end()) return;
  types.emplace_back(trimmed);
}

}  // namespace

std::vector<std::string> getEnabledDeviceTypes(std::string_view current,
                                               std::span<const lumaro::store::DeviceProfile> profiles) {
  std::vector<std::string> types;
  for (const auto& profile : profiles) addType(types, profile.tagType);
  addType(types, current);
  return types;
}

std::vector<std::string> getEnabledDeviceTypes(std::string_view current, const DeviceProfileRegistry& registry) {
  std::vector<std::string> types;
  for (const auto& type : registry.types()) addType(types, type);
  addType(types, current);
  return types;
}

}  // namespace lumaro::workspace
