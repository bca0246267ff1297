// Tag types and their displays: the built-in profiles, the registry filled
// from the open store's `deviceProfiles`, and the views of the store's labels
// by type (groups, counts, the devices panel's headings). Every lookup takes
// the registry as an argument; the program makes the one registry.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/snapshot.h"

namespace lumaro::workspace {

enum class ColorMode { BW, BWR, BWRY };

// How a tag type's display is drawn.
struct DisplayProfile {
  std::string tagType;
  std::int64_t width = 0;
  std::int64_t height = 0;
  ColorMode colorMode = ColorMode::BWRY;
  friend bool operator==(const DisplayProfile&, const DisplayProfile&) = default;
};

// The displays the program knows without a store.
inline const std::array<DisplayProfile, 2> ESL_DEVICE_PROFILES{{
    {"ESL-35BWRY", 384, 184, ColorMode::BWRY},
    {"ESL-213BWRY", 250, 128, ColorMode::BWRY},
}};

// The size a group shows for a type without a display profile.
inline constexpr std::int64_t FALLBACK_DISPLAY_WIDTH = 384;
inline constexpr std::int64_t FALLBACK_DISPLAY_HEIGHT = 184;

// A stored profile as a display: none unless its trimmed type is not empty
// and its width and height are above 0 (sizes rounded to whole pixels, at
// least 1). The colour mode is the trimmed upper-cased mode when it is BW,
// BWR or BWRY, else BWRY.
std::optional<DisplayProfile> mapSnapshotProfile(const store::DeviceProfile& profile);

// The displays of the open store's tag types, by type.
class DeviceProfileRegistry {
 public:
  // Replaces every entry by those made from the profiles (a later profile of
  // the same type wins). `holder` names who filled it, for `release`.
  void registerSnapshotDeviceProfiles(std::span<const store::DeviceProfile> profiles, const void* holder);
  // Empties the registry when `holder` filled it last; a store being closed
  // after the next one opened leaves the new store's entries.
  void release(const void* holder);
  const DisplayProfile* find(std::string_view type) const;
  // The registered types in the order they were first listed.
  std::vector<std::string> types() const;
  bool empty() const { return entries_.empty(); }

 private:
  std::vector<DisplayProfile> entries_;
  const void* holder_ = nullptr;
};

// The display of a type: with a profile list, its first entry of exactly
// that type that maps to a display; else the registry's; else the built-in
// one; else none.
std::optional<DisplayProfile> lookup(std::string_view type, const DeviceProfileRegistry& registry,
                                     std::optional<std::span<const store::DeviceProfile>> profiles = std::nullopt);
// `lookup` of the trimmed type, "ESL-35BWRY" when blank.
std::optional<DisplayProfile> getEslDeviceProfile(
    std::string_view type, const DeviceProfileRegistry& registry,
    std::optional<std::span<const store::DeviceProfile>> profiles = std::nullopt);

// The labels whose normalised type is the normalised `type`.
std::int64_t countTagsByType(std::span<const store::EslTag> tags, std::string_view type);

struct DeviceGroup {
  std::string tagType;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t count = 0;
  friend bool operator==(const DeviceGroup&, const DeviceGroup&) = default;
};
// The profiles' types and the labels' normalised types together, in text
// order, each with its display's size (384 × 184 without one) and its label count.
std::vector<DeviceGroup> listDeviceGroups(std::span<const store::EslTag> tags,
                                          std::span<const store::DeviceProfile> profiles,
                                          const DeviceProfileRegistry& registry);

// "384x184"
std::string formatResolution(std::int64_t width, std::int64_t height);
// "384x184 (3 tag)"
std::string formatTagTypeSubtitle(std::int64_t width, std::int64_t height, std::int64_t count);
// "1 unit", "{n} unit"
std::string formatUnitLabel(std::int64_t n);
// "Tag code" for n ≤ 0, else "Tag code ({n})"
std::string formatTagCodeHeader(std::int64_t n);

}  // namespace lumaro::workspace
