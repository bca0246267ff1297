/*
 * Chooses among a store's designs and derives what a label shows from the choice. Candidates are
 * first narrowed to the wanted tag type, then ranked by role, which comes from the design itself
 * or else from its name. Designs are handed around as pointers into the caller's array, so that
 * array must stay alive and unchanged while a result is in use.
 */
#include "core/store/design_templates.h"

#include <algorithm>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "core/store/case_fold.h"
#include "core/store/price.h"

namespace lumaro::store {

namespace {

// A string member, or none when it is missing or not a string.
std::optional<std::string_view> stringMember(const boost::json::object& design, std::string_view key) {
  // The returned view points into the design's own string and is valid only as long as that member
  // is.
  const auto* value = design.if_contains(key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return std::string_view(value->get_string());
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
  return foldCase(text).find(foldCase(part)) != std::string::npos;
}

bool isKnownRole(std::string_view role) {
  return role == DESIGN_ROLE_FACTORY || role == DESIGN_ROLE_DEFAULT || role == DESIGN_ROLE_CUSTOM;
}

}  // namespace

std::string normalizeTagType(std::string_view type) {
  const std::string_view trimmed = trimWhitespace(type);
  return std::string(trimmed.empty() ? DEFAULT_DEVICE_TYPE : trimmed);
}

std::vector<const boost::json::object*> designsForDeviceType(const boost::json::array& designs,
                                                             std::string_view type) {
  const std::string wanted = normalizeTagType(type);
  std::vector<const boost::json::object*> matching;
  for (const auto& entry : designs) {
    const auto* design = entry.if_object();
    // Only the requested type is normalised. A design without a `tagType`, or with spaces around
    // it, matches nothing, not even when the default type is wanted.
    if (design != nullptr && stringMember(*design, "tagType") == wanted) matching.push_back(design);
  }
  return matching;
}

std::string_view inferDesignRole(const boost::json::object& design) {
  // The role must match exactly, so "Factory" with a capital is not a known role and the name
  // decides.
  if (const auto role = stringMember(design, "role"); role && isKnownRole(*role)) {
    // Hand back our own literal, never a view into the design.
    if (*role == DESIGN_ROLE_FACTORY) return DESIGN_ROLE_FACTORY;
    if (*role == DESIGN_ROLE_DEFAULT) return DESIGN_ROLE_DEFAULT;
    return DESIGN_ROLE_CUSTOM;
  }
  const std::string_view name = stringMember(design, "name").value_or("");
  // Factory is tested first: without a known role, a design named "Default factory" counts as
  // factory.
  if (containsIgnoringCase(name, DESIGN_ROLE_FACTORY)) return DESIGN_ROLE_FACTORY;
  if (containsIgnoringCase(name, DESIGN_ROLE_DEFAULT)) return DESIGN_ROLE_DEFAULT;
  return DESIGN_ROLE_CUSTOM;
}

std::string_view designRoleLabel(std::string_view role) {
  if (role == DESIGN_ROLE_FACTORY) return "Factory";
  if (role == DESIGN_ROLE_DEFAULT) return "Default";
  return "Custom";
}

std::string designPickerLabel(const boost::json::object& design) {
  const std::string_view label = designRoleLabel(inferDesignRole(design));
  const std::string_view name = trimWhitespace(stringMember(design, "name").value_or(""));
  if (name.empty()) return std::string(label);
  // With the role label "Custom", the name "Promo" becomes "Custom · Promo", while "My custom 35"
  // stays as it is.
  if (containsIgnoringCase(name, label)) return std::string(name);
  std::string out(label);
  out += " \xC2\xB7 ";  // middle dot
  out += name;
  return out;
}

const boost::json::object* resolveOperationalDesign(const boost::json::array& designs, std::string_view type) {
  const auto candidates = designsForDeviceType(designs, type);
  if (candidates.empty()) return nullptr;
  for (const auto* design : candidates) {
    if (inferDesignRole(*design) == DESIGN_ROLE_DEFAULT) return design;
  }
  // No candidate has the default role by now, so this finds the first custom one. Factory, custom,
  // custom gives the second entry; a list of factory designs only falls through to its first.
  for (const auto* design : candidates) {
    if (inferDesignRole(*design) != DESIGN_ROLE_FACTORY) return design;
  }
  return candidates.front();
}

const boost::json::object* resolvePreferDesign(const boost::json::array& designs, std::string_view type,
                                               std::optional<std::string_view> preferredId) {
  if (preferredId && !preferredId->empty()) {
    // The search stays within the type, so an id belonging to a design of another type is passed
    // over and the operational design is used.
    for (const auto* design : designsForDeviceType(designs, type)) {
      if (stringMember(*design, "id") == *preferredId) return design;
    }
  }
  return resolveOperationalDesign(designs, type);
}

DesignFields designFieldsFromTemplate(const boost::json::object& design) {
  DesignFields fields;
  fields.designTemplateId = std::string(stringMember(design, "id").value_or(""));
  // Left unset when absent, unlike the id and the name, which become empty text.
  if (const auto layoutKey = stringMember(design, "layoutKey")) fields.layoutKey = std::string(*layoutKey);
  fields.templateName = std::string(stringMember(design, "name").value_or(""));
  return fields;
}

std::string tagDesignTemplateId(std::optional<std::string_view> designTemplateId,
                                std::optional<std::string_view> templateName,
                                const boost::json::array& designs) {
  if (designTemplateId && !designTemplateId->empty()) return std::string(*designTemplateId);
  if (!templateName) return {};
  for (const auto& entry : designs) {
    const auto* design = entry.if_object();
    if (design != nullptr && stringMember(*design, "name") == *templateName) {
      // The first name match ends the search even when that design has no id; a later design of
      // the same name is not tried.
      return std::string(stringMember(*design, "id").value_or(""));
    }
  }
  return {};
}

}  // namespace lumaro::store
