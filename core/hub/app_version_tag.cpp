/*
 * Builds the version pill's text, ruling out blank input first because front() needs a non-empty
 * string.
 */
#include "core/hub/app_version_tag.h"

#include "core/store/price.h"

namespace lumaro::hub {

std::string formatAppVersionTag(std::string_view version) {
  if (store::trimWhitespace(version).empty()) return "V —";
  if (version.front() == 'V' || version.front() == 'v') return std::string(version);
  return "V " + std::string(version);
}

}  // namespace lumaro::hub
