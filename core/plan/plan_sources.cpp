/*
 * Recognises drawn plans by the tag up to and including "@", whatever version follows; an unset
 * source is not authored.
 */
#include "core/plan/plan_sources.h"

namespace lumaro::plan {

bool isAuthoredPlanSource(std::string_view source) {
  return source.starts_with("svg-import@") || source.starts_with("figma-export@");
}

bool isAuthoredPlanSource(const std::optional<std::string>& source) {
  return source.has_value() && isAuthoredPlanSource(std::string_view(*source));
}

}  // namespace lumaro::plan
