// What the program reads of the store service's answers: plain records built
// from JSON. Members the service leaves out or sends with another type get
// their empty value; members not listed here are ignored.
#pragma once

#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::protocol {

struct UserProfile {
  std::string id;
  std::string username;
  std::string name;
  std::optional<std::string> avatarUrl;
  std::optional<std::string> companyName;
  std::optional<std::string> accountRole;
  std::vector<std::string> storeIds;

  // "member" marks an operator; any other role, or none, an owner.
  bool isOwner() const { return accountRole != "member"; }
  bool operator==(const UserProfile&) const = default;
};

// What a profile change answers: the store's own members, without the
// account's role and the counts of a store-list entry.
struct StoreProfile {
  std::string id;
  std::string name;
  std::string storePlan;
  std::optional<std::string> storeAvatarUrl;
  std::string storeKind;
  std::optional<std::string> city;
  std::optional<std::string> address;
  std::optional<double> lat;
  std::optional<double> lng;
  bool isActive = false;
  bool operator==(const StoreProfile&) const = default;
};

// One entry of the account's store list: the store's profile, the account's
// role there and the store's counts.
struct StoreSummary : StoreProfile {
  std::optional<std::string> accessRole;
  double tagCount = 0;
  double productCount = 0;

  bool isOwned() const { return accessRole == "owner"; }
  bool operator==(const StoreSummary&) const = default;
};

// `stores` with the entry of the profile's id taking the profile's members;
// its role and counts stay. Unchanged when no entry has that id.
std::vector<StoreSummary> withStoreProfile(std::vector<StoreSummary> stores, const StoreProfile& profile);

struct HubStats {
  double syncCount = 0;
  std::optional<std::string> startedAt;
  bool operator==(const HubStats&) const = default;
};

struct StationFailure {
  std::string eslCode;
  std::optional<double> errorCode;
  std::optional<std::string> errorMsg;
  bool operator==(const StationFailure&) const = default;
};

struct StationJob {
  std::string jobId;
  std::string status;  // "running", "error", anything else: finished
  std::string phase;
  std::optional<std::string> phaseEndsAt;
  std::optional<double> queued;
  std::vector<std::string> okProductIds;
  std::vector<StationFailure> failures;
  std::optional<std::string> error;  // "Annullato" when cancelled
  bool operator==(const StationJob&) const = default;
};

struct IntegrationStatus {
  bool hasToken = false;
  std::optional<std::string> tokenPrefix;
  std::optional<std::string> createdAt;
  std::optional<std::string> rotatedAt;
  std::optional<std::string> lastUsedAt;
  std::optional<std::string> lastPushAt;
  // Only in answers that create a token: shown once, never stored.
  std::optional<std::string> token;
  bool operator==(const IntegrationStatus&) const = default;
};

struct PriceReviewItem {
  std::string productId;
  std::string name;
  std::string ean;
  std::string oldPrice;
  std::string newPrice;
  std::int64_t newCents = 0;
  bool hasEsl = false;
  std::string repartoId;
  bool operator==(const PriceReviewItem&) const = default;
};

struct PriceReview {
  std::string reviewId;
  std::vector<PriceReviewItem> items;
  bool operator==(const PriceReview&) const = default;
};

struct StoreDocument {
  std::string id;
  std::string fileName;
  std::string createdAt;
  bool operator==(const StoreDocument&) const = default;
};

struct PlaceSuggestion {
  std::string placeId;
  std::string mainText;
  std::string secondaryText;
  bool operator==(const PlaceSuggestion&) const = default;
};

struct PlaceDetails {
  std::string formattedAddress;
  std::string address;
  std::string city;
  std::optional<double> lat;
  std::optional<double> lng;
  bool operator==(const PlaceDetails&) const = default;
};

// Each reader accepts any value (a missing member is a null pointer) and
// never throws.
UserProfile userProfileFromJson(const boost::json::value* value);
StoreSummary storeSummaryFromJson(const boost::json::value* value);
StoreProfile storeProfileFromJson(const boost::json::value* value);
std::vector<StoreSummary> storeSummariesFromJson(const boost::json::value* value);  // [] when not an array
StationJob stationJobFromJson(const boost::json::value* value);
IntegrationStatus integrationStatusFromJson(const boost::json::value* value);
// None for null or anything that is not an object.
std::optional<PriceReview> priceReviewFromJson(const boost::json::value* value);
StoreDocument storeDocumentFromJson(const boost::json::value* value);
std::vector<StoreDocument> storeDocumentsFromJson(const boost::json::value* value);
std::vector<PlaceSuggestion> placeSuggestionsFromJson(const boost::json::value* value);
PlaceDetails placeDetailsFromJson(const boost::json::value* value);

// The member `key` of `value` when it is an object that has one; else null.
const boost::json::value* member(const boost::json::value* value, std::string_view key);
// A string member, or none when missing or of another type.
std::optional<std::string> stringMember(const boost::json::value* value, std::string_view key);

// A coordinate as services send it: a finite number, or a non-blank text that
// reads as one ("45.46"); none otherwise.
std::optional<double> coerceCoord(const boost::json::value* value);

// A snapshot revision as the client keeps it: a string stays, an integral
// number becomes its decimal digits, anything else is none.
std::optional<std::string> revisionText(const boost::json::value* value);

}  // namespace lumaro::protocol
