/*
 * Converts QVariant maps from the account into protocol records, field by field. Two helpers
 * decide what counts as absent: optional fields stay empty, while required texts fall back to ""
 * and counts to 0. Nothing is rejected, so a record comes back even from an empty map.
 */
#include "app/hub/hub_account.h"

#include <cmath>

namespace lumaro::hubview {
namespace {

std::optional<std::string> optionalText(const QVariant& value) {
  // A key missing from the map arrives as an invalid QVariant and gives nullopt; a present but
  // empty text stays a value, "".
  if (value.isNull() || !value.isValid()) return std::nullopt;
  return value.toString().toStdString();
}

// A coordinate or count the account gives as a number, or as text that reads as one.
std::optional<double> optionalNumber(const QVariant& value) {
  if (value.isNull() || !value.isValid()) return std::nullopt;
  bool ok = false;
  // Blank text leaves ok false and so counts as absent, not as 0. "45.5" gives 45.5, while "abc"
  // gives nullopt. Text such as "inf" does convert, which is why the finite test follows.
  const double number = value.toString().trimmed().isEmpty() ? NAN : value.toDouble(&ok);
  if (!ok || !std::isfinite(number)) return std::nullopt;
  return number;
}

}  // namespace

protocol::StoreSummary storeFromVariant(const QVariantMap& store) {
  protocol::StoreSummary summary;
  summary.id = store.value("id").toString().toStdString();
  summary.name = store.value("name").toString().toStdString();
  summary.storePlan = store.value("storePlan").toString().toStdString();
  summary.storeAvatarUrl = optionalText(store.value("storeAvatarUrl"));
  summary.storeKind = store.value("storeKind").toString().toStdString();
  summary.address = optionalText(store.value("address"));
  summary.city = optionalText(store.value("city"));
  // Coordinates stay optional because 0 is a real latitude and longitude; the counts below can use
  // 0 for a missing value.
  summary.lat = optionalNumber(store.value("lat"));
  summary.lng = optionalNumber(store.value("lng"));
  summary.isActive = store.value("isActive").toBool();
  summary.accessRole = optionalText(store.value("accessRole"));
  summary.tagCount = optionalNumber(store.value("tagCount")).value_or(0);
  summary.productCount = optionalNumber(store.value("productCount")).value_or(0);
  return summary;
}

std::vector<protocol::StoreSummary> storesFromVariant(const QVariantList& stores) {
  std::vector<protocol::StoreSummary> summaries;
  summaries.reserve(static_cast<std::size_t>(stores.size()));
  // An entry that isn't a map becomes an empty one, so the result keeps the length and order of
  // the input.
  for (const auto& store : stores) summaries.push_back(storeFromVariant(store.toMap()));
  return summaries;
}

protocol::UserProfile userFromVariant(const QVariantMap& user) {
  protocol::UserProfile profile;
  profile.id = user.value("id").toString().toStdString();
  profile.username = user.value("username").toString().toStdString();
  profile.name = user.value("name").toString().toStdString();
  profile.avatarUrl = optionalText(user.value("avatarUrl"));
  profile.companyName = optionalText(user.value("companyName"));
  profile.accountRole = optionalText(user.value("accountRole"));
  return profile;
}

protocol::HubStats hubStatsFromVariant(const QVariantMap& stats) {
  // Filled by position: the sync count must remain the first field of HubStats and the start time
  // the second.
  return {optionalNumber(stats.value("syncCount")).value_or(0), optionalText(stats.value("startedAt"))};
}

}  // namespace lumaro::hubview
