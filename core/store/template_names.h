// Names of the legacy label templates.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro::store {

// Old template names, read as DEFAULT_TEMPLATE.
inline constexpr std::array<std::string_view, 3> LEGACY_TEMPLATE_NAMES{"Quendel-Design", "Quendel Design",
                                                                       "Lumaro-ESL35"};

// The trimmed name, or DEFAULT_TEMPLATE when it is missing, blank or legacy.
std::string normalizeTemplateName(std::optional<std::string_view> name);

}  // namespace lumaro::store
