/*
 * Turns stored device profiles into usable displays and answers which display a tag type has. The
 * registry is filled from a store's profiles through mapSnapshotProfile and emptied by the holder
 * that filled it last. lookup then tries an optional profile list, the registry and the built-in
 * displays in that order, and getEslDeviceProfile normalises the type before asking it.
 * listDeviceGroups joins these displays with the label counts, and the small formatters turn sizes
 * and counts into headings.
 */
#include "core/workspace/display_profiles.h"

#include <algorithm>
#include <cmath>

#include "core/store/design_templates.h"
#include "core/store/price.h"

namespace lumaro::workspace {
namespace {

std::optional<std::int64_t> pixels(double size) {
  // A size beyond any display reads as unusable rather than overflowing.
  if (!std::isfinite(size) || size <= 0 || size > 1e9) return std::nullopt;
  // llround rounds halves up for these positive sizes, so 127.5 gives 128; 0.3 would give 0, and
  // the max lifts it to 1 so that no display has an empty side.
  return std::max<std::int64_t>(1, std::llround(size));
}

// Upper-cases only a to z, so the result does not depend on the locale: " bwr " reads as BWR.
// "BWRY" needs no test of its own because it shares the fallback with unknown modes.
ColorMode colorModeOf(std::string_view stored) {
  std::string mode(store::trimWhitespace(stored));
  std::transform(mode.begin(), mode.end(), mode.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  if (mode == "BW") return ColorMode::BW;
  if (mode == "BWR") return ColorMode::BWR;
  return ColorMode::BWRY;
}

std::string count(std::int64_t n) { return std::to_string(n); }

}  // namespace

std::optional<DisplayProfile> mapSnapshotProfile(const store::DeviceProfile& profile) {
  const auto type = store::trimWhitespace(profile.tagType);
  const auto width = pixels(profile.width);
  const auto height = pixels(profile.height);
  if (type.empty() || !width || !height) return std::nullopt;
  return DisplayProfile{std::string(type), *width, *height, colorModeOf(profile.colorMode)};
}

void DeviceProfileRegistry::registerSnapshotDeviceProfiles(std::span<const store::DeviceProfile> profiles,
                                                           const void* holder) {
  entries_.clear();
  holder_ = holder;
  for (const auto& profile : profiles) {
    auto display = mapSnapshotProfile(profile);
    if (!display) continue;
    // A repeated type overwrites its entry in place: A, B, A keeps the order A, B with the last
    // A's display. A later duplicate that cannot be mapped was skipped above and leaves the
    // earlier entry standing.
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [&](const DisplayProfile& entry) { return entry.tagType == display->tagType; });
    if (found == entries_.end()) {
      entries_.push_back(std::move(*display));
    } else {
      *found = std::move(*display);
    }
  }
}

void DeviceProfileRegistry::release(const void* holder) {
  // Only the address is compared; the holder is never dereferenced. If store 2 registered after
  // store 1, a late release by store 1 stops here and keeps store 2's entries.
  if (holder != holder_) return;
  entries_.clear();
  holder_ = nullptr;
}

// The pointer refers into entries_, so it must not be kept across a new registration or a release;
// lookup returns a copy instead. The match is exact, so the type should already be trimmed.
const DisplayProfile* DeviceProfileRegistry::find(std::string_view type) const {
  const auto found =
      std::find_if(entries_.begin(), entries_.end(), [&](const DisplayProfile& entry) { return entry.tagType == type; });
  return found == entries_.end() ? nullptr : &*found;
}

std::vector<std::string> DeviceProfileRegistry::types() const {
  std::vector<std::string> types;
  types.reserve(entries_.size());
  for (const auto& entry : entries_) types.push_back(entry.tagType);
  return types;
}

std::optional<DisplayProfile> lookup(std::string_view type, const DeviceProfileRegistry& registry,
                                     std::optional<std::span<const store::DeviceProfile>> profiles) {
  // Here the first usable profile of the type wins, whereas the registry keeps the last. One with
  // unusable sizes does not end the search: the loop goes on, then falls through to the registry
  // and the built-in displays.
  if (profiles) {
    for (const auto& profile : *profiles) {
      if (profile.tagType != type) continue;
      if (auto display = mapSnapshotProfile(profile)) return display;
    }
  }
  if (const auto* registered = registry.find(type)) return *registered;
  const auto builtin = std::find_if(ESL_DEVICE_PROFILES.begin(), ESL_DEVICE_PROFILES.end(),
                                    [&](const DisplayProfile& entry) { return entry.tagType == type; });
  if (builtin != ESL_DEVICE_PROFILES.end()) return *builtin;
  return std::nullopt;
}

std::optional<DisplayProfile> getEslDeviceProfile(std::string_view type, const DeviceProfileRegistry& registry,
                                                  std::optional<std::span<const store::DeviceProfile>> profiles) {
  return lookup(store::normalizeTagType(type), registry, profiles);
}

// Both sides are normalised, so padding does not matter, and a blank type counts the labels that
// have none.
std::int64_t countTagsByType(std::span<const store::EslTag> tags, std::string_view type) {
  const auto wanted = store::normalizeTagType(type);
  return std::count_if(tags.begin(), tags.end(), [&](const store::EslTag& tag) {
    return store::normalizeTagType(tag.deviceType ? std::string_view(*tag.deviceType) : std::string_view()) == wanted;
  });
}

std::vector<DeviceGroup> listDeviceGroups(std::span<const store::EslTag> tags,
                                          std::span<const store::DeviceProfile> profiles,
                                          const DeviceProfileRegistry& registry) {
  std::vector<std::string> types;
  for (const auto& profile : profiles) {
    if (!profile.tagType.empty()) types.push_back(profile.tagType);
  }
  for (const auto& tag : tags) {
    types.push_back(store::normalizeTagType(tag.deviceType ? std::string_view(*tag.deviceType) : std::string_view()));
  }
  // unique removes only neighbouring duplicates, so the sort must come first; it also fixes the
  // order of the groups.
  std::sort(types.begin(), types.end());
  types.erase(std::unique(types.begin(), types.end()), types.end());

  std::vector<DeviceGroup> groups;
  groups.reserve(types.size());
  for (auto& type : types) {
    // The display and the count are read before the type is moved into the group; afterwards its
    // text could no longer be relied on.
    const auto display = lookup(type, registry, profiles);
    const auto n = countTagsByType(tags, type);
    groups.push_back({std::move(type), display ? display->width : FALLBACK_DISPLAY_WIDTH,
                      display ? display->height : FALLBACK_DISPLAY_HEIGHT, n});
  }
  return groups;
}

std::string formatResolution(std::int64_t width, std::int64_t height) { return count(width) + "x" + count(height); }

std::string formatTagTypeSubtitle(std::int64_t width, std::int64_t height, std::int64_t n) {
  return formatResolution(width, height) + " (" + count(n) + " tag)";
}

std::string formatUnitLabel(std::int64_t n) { return n == 1 ? "1 unit" : count(n) + " unit"; }

std::string formatTagCodeHeader(std::int64_t n) { return n <= 0 ? "Tag code" : "Tag code (" + count(n) + ")"; }

}  // namespace lumaro::workspace
