// Label designs. A store's designs arrive from the service inside its snapshot
// (`designTemplates`, kept exactly as received); the client never creates or
// edits them, it only picks among them. Each design is read defensively: an
// entry that is not an object, or a member (`id`, `name`, `tagType`, `role`,
// `layoutKey`) that is not a string, counts as absent.
#pragma once

#include <boost/json/fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::store {

// The tag type assumed for a label or design that names none.
inline constexpr std::string_view DEFAULT_DEVICE_TYPE = "ESL-35BWRY";
// The design name assumed for a label that names none.
inline constexpr std::string_view DEFAULT_TEMPLATE = "ESL-35 Product";

inline constexpr std::string_view DESIGN_ROLE_FACTORY = "factory";
inline constexpr std::string_view DESIGN_ROLE_DEFAULT = "default";
inline constexpr std::string_view DESIGN_ROLE_CUSTOM = "custom";

// The trimmed type, or DEFAULT_DEVICE_TYPE when it is missing (empty) or blank.
std::string normalizeTagType(std::string_view type);

// The designs whose `tagType` equals the normalised type exactly, in list order.
std::vector<const boost::json::object*> designsForDeviceType(const boost::json::array& designs,
                                                             std::string_view type);

// The design's `role` when it is "factory", "default" or "custom"; otherwise
// inferred from the lower-cased name: "factory" if it contains "factory",
// else "default" if it contains "default", else "custom".
std::string_view inferDesignRole(const boost::json::object& design);

// "Factory", "Default" or "Custom" (any other role reads as custom).
std::string_view designRoleLabel(std::string_view role);

// How a picker names the design: the role label for a blank name, the name
// alone when it already contains the role label (ignoring case), else
// "{role label} · {name}".
std::string designPickerLabel(const boost::json::object& design);

// The design a label of this type uses when nothing else is asked for: the
// first "default" design of the type, else its first non-factory design, else
// its first design; nullptr when the type has none.
const boost::json::object* resolveOperationalDesign(const boost::json::array& designs, std::string_view type);

// The type's design with id `preferredId` (when given and not empty), else the
// operational design.
const boost::json::object* resolvePreferDesign(const boost::json::array& designs, std::string_view type,
                                               std::optional<std::string_view> preferredId);

// The three members of a label that applying a design sets.
struct DesignFields {
  std::string designTemplateId;          // the design's id ("" when it has none)
  std::optional<std::string> layoutKey;  // the design's layout key, when it has one
  std::string templateName;              // the design's name: the label's `template`

  friend bool operator==(const DesignFields&, const DesignFields&) = default;
};

DesignFields designFieldsFromTemplate(const boost::json::object& design);

// The design id a label shows: its own `designTemplateId` when not empty, else
// the id of the first design named exactly like its `template`, else "".
std::string tagDesignTemplateId(std::optional<std::string_view> designTemplateId,
                                std::optional<std::string_view> templateName,
                                const boost::json::array& designs);

}  // namespace lumaro::store
