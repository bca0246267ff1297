/*
 * Builds plain records from parsed JSON, giving an empty value to whatever is missing or of
 * another type. The record readers reach members through small typed helpers, and these rest on
 * member(), which answers null for a null pointer, a non-object or an absent key. A reader handed
 * nothing therefore still yields an empty record or list, except for a price review, which is
 * none. No state is kept between calls, and the records copy their text, so they outlive the JSON.
 */
#include "core/protocol/wire_records.h"

#include <boost/json/value.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/store/price.h"

namespace lumaro::protocol {
namespace {

namespace json = boost::json;

// Missing, wrongly typed and empty text all end up as "" here; a reader that must tell them apart
// uses stringMember.
std::string text(const json::value* value, std::string_view key) {
  return stringMember(value, key).value_or(std::string());
}

// A sent 0 stays 0 and differs from none. Texts are not read as numbers, unlike in coordinate().
std::optional<double> number(const json::value* value, std::string_view key) {
  const auto* found = member(value, key);
  if (!found || !found->is_number()) return std::nullopt;
  const double result = found->to_number<double>();
  if (!std::isfinite(result)) return std::nullopt;
  return result;
}

std::optional<double> finite(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// The whole trimmed text must be a number: " +9.19 " gives 9.19, while "9.19 E" stops early and
// gives none.
std::optional<double> numberInText(std::string_view text) {
  text = store::trimWhitespace(text);
  if (text.empty()) return std::nullopt;
  // std::from_chars does not accept a leading plus sign, so it is taken off first.
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // std::from_chars also reads "inf" and "nan" without an error; finite() turns those into none.
  return finite(value);
}

std::optional<double> coordinate(const json::value* value, std::string_view key) {
  return coerceCoord(member(value, key));
}

// Just a JSON true counts; 1 and "true" read as false.
bool flag(const json::value* value, std::string_view key) {
  const auto* found = member(value, key);
  return found && found->is_bool() && found->get_bool();
}

// Non-string items are skipped, so the result can be shorter than the array; order and duplicates
// stay.
std::vector<std::string> strings(const json::value* value, std::string_view key) {
  std::vector<std::string> result;
  const auto* found = member(value, key);
  if (!found || !found->is_array()) return result;
  for (const auto& item : found->get_array()) {
    if (item.is_string()) result.emplace_back(item.get_string());
  }
  return result;
}

// Unlike strings(), this keeps one record per array item: an item of the wrong kind becomes an
// empty record, not a gap.
template <typename T, typename Read>
std::vector<T> listOf(const json::value* value, Read read) {
  std::vector<T> result;
  if (!value || !value->is_array()) return result;
  result.reserve(value->get_array().size());
  for (const auto& item : value->get_array()) result.push_back(read(&item));
  return result;
}

}  // namespace

// The pointer leads into the caller's JSON and is good only while that value lives unchanged. A
// member that is present but null gives a pointer to a null value, not a null pointer.
const json::value* member(const json::value* value, std::string_view key) {
  if (!value || !value->is_object()) return nullptr;
  return value->get_object().if_contains(key);
}

std::optional<double> coerceCoord(const json::value* value) {
  if (!value) return std::nullopt;
  if (value->is_number()) return finite(value->to_number<double>());
  if (value->is_string()) return numberInText(value->get_string());
  return std::nullopt;
}

std::optional<std::string> stringMember(const json::value* value, std::string_view key) {
  const auto* found = member(value, key);
  if (!found || !found->is_string()) return std::nullopt;
  return std::string(found->get_string());
}

// Integers are printed from their own 64-bit type, so large revisions keep all their digits
// instead of passing through a double.
std::optional<std::string> revisionText(const json::value* value) {
  if (!value) return std::nullopt;
  if (value->is_string()) return std::string(value->get_string());
  if (value->is_int64()) return std::to_string(value->get_int64());
  if (value->is_uint64()) return std::to_string(value->get_uint64());
  if (value->is_double()) {
    const double number = value->get_double();
    // 12.0 goes on to become "12", while 12.5 has no integral form and gives none.
    if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
    // The largest finite double has 309 digits before the point, so with sign and terminator it
    // fits.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", number);
    return std::string(buffer);
  }
  return std::nullopt;
}

UserProfile userProfileFromJson(const json::value* value) {
  return UserProfile{text(value, "id"),
                     text(value, "username"),
                     text(value, "name"),
                     stringMember(value, "avatarUrl"),
                     stringMember(value, "companyName"),
                     stringMember(value, "accountRole"),
                     strings(value, "storeIds")};
}

StoreProfile storeProfileFromJson(const json::value* value) {
  return StoreProfile{text(value, "id"),
                      text(value, "name"),
                      text(value, "storePlan"),
                      stringMember(value, "storeAvatarUrl"),
                      text(value, "storeKind"),
                      stringMember(value, "city"),
                      stringMember(value, "address"),
                      coordinate(value, "lat"),
                      coordinate(value, "lng"),
                      flag(value, "isActive")};
}

StoreSummary storeSummaryFromJson(const json::value* value) {
  StoreSummary summary;
  // Assigning through the base reference fills the profile part; the role and counts are read
  // separately below.
  static_cast<StoreProfile&>(summary) = storeProfileFromJson(value);
  summary.accessRole = stringMember(value, "accessRole");
  summary.tagCount = number(value, "tagCount").value_or(0);
  summary.productCount = number(value, "productCount").value_or(0);
  return summary;
}

std::vector<StoreSummary> withStoreProfile(std::vector<StoreSummary> stores, const StoreProfile& profile) {
  for (auto& store : stores) {
    // The cast picks the StoreProfile assignment, which leaves accessRole, tagCount and
    // productCount as they were. The loop goes on after a match, so duplicates of the id are
    // updated too.
    if (store.id == profile.id) static_cast<StoreProfile&>(store) = profile;
  }
  return stores;
}

std::vector<StoreSummary> storeSummariesFromJson(const json::value* value) {
  return listOf<StoreSummary>(value, storeSummaryFromJson);
}

// An absent queued stays none, distinct from a queue of 0. The failures start empty and are filled
// below.
StationJob stationJobFromJson(const json::value* value) {
  StationJob job{text(value, "jobId"),    text(value, "status"),          text(value, "phase"),
                 stringMember(value, "phaseEndsAt"), number(value, "queued"), strings(value, "okProductIds"),
                 {},                     stringMember(value, "error")};
  if (const auto* failures = member(value, "failures"); failures && failures->is_array()) {
    for (const auto& item : failures->get_array()) {
      // Non-objects are skipped rather than turned into blank failures, as listOf would do.
      if (!item.is_object()) continue;
      job.failures.push_back(
          StationFailure{text(&item, "eslCode"), number(&item, "errorCode"), stringMember(&item, "errorMsg")});
    }
  }
  return job;
}

IntegrationStatus integrationStatusFromJson(const json::value* value) {
  return IntegrationStatus{flag(value, "hasToken"),
                           stringMember(value, "tokenPrefix"),
                           stringMember(value, "createdAt"),
                           stringMember(value, "rotatedAt"),
                           stringMember(value, "lastUsedAt"),
                           stringMember(value, "lastPushAt"),
                           stringMember(value, "token")};
}

// An object without a reviewId still gives a review, with an empty id; a missing or non-array
// items gives an empty list.
std::optional<PriceReview> priceReviewFromJson(const json::value* value) {
  if (!value || !value->is_object()) return std::nullopt;
  PriceReview review{text(value, "reviewId"), {}};
  const auto* items = member(value, "items");
  if (items && items->is_array()) {
    for (const auto& item : items->get_array()) {
      if (!item.is_object()) continue;
      const auto cents = number(&item, "newCents").value_or(0);
      // std::llround has no defined result beyond the 64-bit range, so larger amounts become 0.
      // Below 9.0e15 a double also holds whole cents exactly. Rounding goes to the nearest cent:
      // 199.6 gives 200, and 1e16 gives 0.
      const bool representable = std::abs(cents) < 9.0e15;
      review.items.push_back(PriceReviewItem{text(&item, "productId"), text(&item, "name"), text(&item, "ean"),
                                             text(&item, "oldPrice"), text(&item, "newPrice"),
                                             representable ? static_cast<std::int64_t>(std::llround(cents)) : 0,
                                             flag(&item, "hasEsl"), text(&item, "repartoId")});
    }
  }
  return review;
}

StoreDocument storeDocumentFromJson(const json::value* value) {
  return StoreDocument{text(value, "id"), text(value, "fileName"), text(value, "createdAt")};
}

std::vector<StoreDocument> storeDocumentsFromJson(const json::value* value) {
  return listOf<StoreDocument>(value, storeDocumentFromJson);
}

std::vector<PlaceSuggestion> placeSuggestionsFromJson(const json::value* value) {
  return listOf<PlaceSuggestion>(value, [](const json::value* item) {
    return PlaceSuggestion{text(item, "placeId"), text(item, "mainText"), text(item, "secondaryText")};
  });
}

// Each coordinate is read on its own and may arrive as a number or as text, so one can be none
// while the other is set.
PlaceDetails placeDetailsFromJson(const json::value* value) {
  return PlaceDetails{text(value, "formattedAddress"), text(value, "address"), text(value, "city"),
                      coordinate(value, "lat"), coordinate(value, "lng")};
}

}  // namespace lumaro::protocol
