/*
 * Derives a readable department id from its label, then makes it unique among the existing
 * departments by adding suffixes.
 */
#include "core/store/reparto_ids.h"

#include <algorithm>

#include "core/store/new_id.h"
#include "core/store/price.h"

namespace lumaro::store {

std::string slugifyRepartoId(std::string_view label, std::int64_t nowMs) {
  std::string slug;
  bool pendingHyphen = false;
  for (const char raw : trimWhitespace(label)) {
    char c = raw;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      // The hyphen is written only once another kept character follows, so none can lead or trail:
      // " Frutta & Verdura!" gives "rep-frutta-verdura".
      if (pendingHyphen && !slug.empty()) slug += '-';
      pendingHyphen = false;
      slug += c;
    } else {
      pendingHyphen = true;  // a run of anything else, multi-byte characters included, is one "-"
    }
  }
  if (slug.empty()) return newId("rep", nowMs);
  return "rep-" + slug;
}

std::string ensureUniqueRepartoId(std::string_view id, std::span<const Reparto> repartos, std::int64_t nowMs) {
  const auto taken = [&](std::string_view candidate) {
    return std::any_of(repartos.begin(), repartos.end(), [&](const Reparto& reparto) { return reparto.id == candidate; });
  };
  if (!taken(id)) return std::string(id);
  const std::string stamped = std::string(id) + "-" + toBase36(nowMs);
  std::string candidate = stamped;
  // Counting starts at 2 because the stamped id without a number is the first try. Each number is
  // added to the stamped id, not to the previous candidate.
  for (int count = 2; taken(candidate); ++count) candidate = stamped + "-" + std::to_string(count);
  return candidate;
}

}  // namespace lumaro::store
