// The legacy list of label templates (`eslTemplates`), kept for snapshots
// that have no label designs.
#pragma once

#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/store/snapshot.h"

namespace lumaro::store {

// Each entry (objects only) gets its name normalised (normalizeTemplateName),
// `externalTemplateId` = the stored whole number, else `defaultExternalId`,
// and `tagType` = the stored text trimmed, else "ESL-35BWRY". Other members
// stay as stored. Anything but a non-empty array gives an empty list.
std::vector<EslTemplate> resolveEslTemplates(const boost::json::value& stored,
                                             std::int64_t defaultExternalId = DEFAULT_EXTERNAL_TEMPLATE_ID);

// resolveEslTemplates after each entry's legacy `armorId` has been dropped
// and used as `externalTemplateId` when that is missing; the default is the
// snapshot's `templateId`, else 815.
std::vector<EslTemplate> migrateEslTemplates(const boost::json::value& stored,
                                             std::optional<std::int64_t> snapshotTemplateId);

// A stored number that is a whole number within 64-bit range, else none.
std::optional<std::int64_t> wholeNumber(const boost::json::value* value);

}  // namespace lumaro::store
