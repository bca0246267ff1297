/*
 * Reads a stored JSON list of label templates into typed entries. Both public list functions go
 * through resolveList, which passes over items that are not objects, and resolveEntry, which sorts
 * one object's members into typed fields and `extra`. They differ only in the fallback number and
 * in whether `armorId` is taken out of the entry.
 */
#include "core/store/esl_templates.h"

#include <boost/json/value.hpp>
#include <cmath>

#include "core/store/design_templates.h"
#include "core/store/price.h"
#include "core/store/template_names.h"

namespace lumaro::store {
namespace {

namespace json = boost::json;

// Members are only collected in the loop and the defaults settled after it, so the order of
// members in the stored object does not change the result.
EslTemplate resolveEntry(const json::object& stored, std::int64_t defaultExternalId, bool dropArmorId) {
  EslTemplate entry;
  std::optional<std::string_view> name;
  std::optional<std::int64_t> externalId;
  std::optional<std::int64_t> armorId;
  std::string_view tagType;
  for (const auto& member : stored) {
    const std::string_view key = member.key();
    const json::value& value = member.value();
    if (key == "name") {
      if (value.is_string()) name = value.get_string();
    } else if (key == "externalTemplateId") {
      externalId = wholeNumber(&value);
    } else if (key == "tagType") {
      if (value.is_string()) tagType = trimWhitespace(value.get_string());
    } else if (dropArmorId && key == "armorId") {
      armorId = wholeNumber(&value);
    } else if (key == "id" && value.is_string()) {
      // An id that is not text falls through to the last branch and is kept in `extra`; a name or
      // tagType of the wrong kind is dropped instead.
      entry.id.emplace(value.get_string());
    } else {
      entry.extra.emplace(key, value);
    }
  }
  entry.name = normalizeTemplateName(name);
  // With dropArmorId, an externalTemplateId of "7" (text, so no number) and an armorId of 12 give
  // 12; without it armorId is never set here and the default is used.
  entry.externalTemplateId = externalId ? *externalId : armorId ? *armorId : defaultExternalId;
  entry.tagType = tagType.empty() ? std::string(DEFAULT_DEVICE_TYPE) : std::string(tagType);
  return entry;
}

std::vector<EslTemplate> resolveList(const json::value& stored, std::int64_t defaultExternalId, bool dropArmorId) {
  std::vector<EslTemplate> templates;
  const auto* list = stored.if_array();
  if (list == nullptr) return templates;
  templates.reserve(list->size());
  for (const auto& entry : *list) {
    if (const auto* object = entry.if_object()) templates.push_back(resolveEntry(*object, defaultExternalId, dropArmorId));
  }
  return templates;
}

}  // namespace

std::optional<std::int64_t> wholeNumber(const json::value* value) {
  if (value == nullptr) return std::nullopt;
  switch (value->kind()) {
    case json::kind::int64:
      return value->get_int64();
    case json::kind::uint64:
      if (value->get_uint64() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
      return static_cast<std::int64_t>(value->get_uint64());
    case json::kind::double_: {
      const double number = value->get_double();
      constexpr double INT64_BOUND = 9223372036854775808.0;  // 2^63
      // INT64_MAX has no exact double, so the bound is 2^63 itself, compared with >=. The checks
      // must precede the cast, which is undefined for values out of range. 5.0 gives 5, 5.5 gives
      // none.
      if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) >= INT64_BOUND) {
        return std::nullopt;
      }
      return static_cast<std::int64_t>(number);
    }
    default:
      return std::nullopt;
  }
}

std::vector<EslTemplate> resolveEslTemplates(const json::value& stored, std::int64_t defaultExternalId) {
  return resolveList(stored, defaultExternalId, false);
}

std::vector<EslTemplate> migrateEslTemplates(const json::value& stored, std::optional<std::int64_t> snapshotTemplateId) {
  return resolveList(stored, snapshotTemplateId.value_or(DEFAULT_EXTERNAL_TEMPLATE_ID), true);
}

}  // namespace lumaro::store
