/*
 * Cuts surrounding whitespace before the exact, case-sensitive comparison with the legacy list, so
 * a padded legacy name still gives DEFAULT_TEMPLATE and other non-blank names come back trimmed.
 */
#include "core/store/template_names.h"

#include <algorithm>

#include "core/store/design_templates.h"
#include "core/store/price.h"

namespace lumaro::store {

std::string normalizeTemplateName(std::optional<std::string_view> name) {
  const std::string_view trimmed = name ? trimWhitespace(*name) : std::string_view{};
  const bool legacy = std::find(LEGACY_TEMPLATE_NAMES.begin(), LEGACY_TEMPLATE_NAMES.end(), trimmed) !=
                      LEGACY_TEMPLATE_NAMES.end();
  return std::string(trimmed.empty() || legacy ? DEFAULT_TEMPLATE : trimmed);
}

}  // namespace lumaro::store
