/*
 * Parses short JSON texts, hands a pointer to the value to the record readers and compares the
 * resulting records with expected ones. The cases fix how the readers treat imperfect input:
 * members of the wrong type fall back to a default or to no value, and unusable list elements are
 * dropped or replaced by a default record, depending on the reader. The second half builds
 * ApiError objects with a status and a JSON body, and checks what the more specific store errors
 * and the two status classifiers derive from them.
 */
#include "core/protocol/wire_records.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "core/protocol/store_errors.h"

namespace lumaro::protocol {
namespace {

namespace json = boost::json;

// The number 7 among the store ids is left out without spoiling its neighbours, and the unknown
// member "extra" is ignored.
TEST(WireRecords, UserProfileReadsListedMembersAndRole) {
  const auto value = json::parse(R"({"id":"u1","username":"anna","name":"Anna","avatarUrl":null,
    "companyName":"Coop","accountRole":"member","storeIds":["s1",7,"s2"],"extra":1})");
  const auto user = userProfileFromJson(&value);
  // The extra parentheses around the expected record keep the commas inside its braces from being
  // taken as separators between macro arguments.
  EXPECT_EQ(user, (UserProfile{"u1", "anna", "Anna", std::nullopt, "Coop", "member", {"s1", "s2"}}));
  EXPECT_FALSE(user.isOwner());
  EXPECT_TRUE(userProfileFromJson(nullptr).isOwner());  // no role marks an owner
}

// The text "garbage" is not dropped but becomes a default summary, so the result has as many
// entries as the array.
TEST(WireRecords, StoreSummaryDefaultsMissingAndMistypedMembers) {
  const auto value = json::parse(R"([{"id":"s1","name":"Centro","lat":45.5,"lng":null,"isActive":true,
    "accessRole":"owner","tagCount":12,"productCount":"9"}, "garbage"])");
  const auto stores = storeSummariesFromJson(&value);
  ASSERT_EQ(stores.size(), 2u);
  EXPECT_EQ(stores[0].lat, 45.5);
  EXPECT_EQ(stores[0].lng, std::nullopt);
  EXPECT_TRUE(stores[0].isActive);
  EXPECT_TRUE(stores[0].isOwned());
  EXPECT_EQ(stores[0].tagCount, 12);
  EXPECT_EQ(stores[0].productCount, 0);  // a text is not a count
  EXPECT_EQ(stores[1], StoreSummary{});
  // A single object is not treated as a list of one; the result is empty.
  const auto notArray = json::parse(R"({"id":"s1"})");
  EXPECT_TRUE(storeSummariesFromJson(&notArray).empty());
}

// A profile change answers the store's own members; merged into the list's
// entry, the account's role there and the counts stay.
TEST(WireRecords, AStoreProfileIsMergedIntoItsEntryOfTheStoreList) {
  const auto list = json::parse(R"([
    {"id":"s1","name":"Centro","storeKind":"market","isActive":true,"accessRole":"owner","tagCount":12,"productCount":30},
    {"id":"s2","name":"Porto","accessRole":"member","tagCount":3}])");
  // The answer disagrees with the list on purpose: its accessRole is "member" against "owner" and
  // its tagCount is 0 against 12. A merge that copied these two would therefore show up in the
  // checks below.
  const auto answer = json::parse(R"({"id":"s1","name":"Centro storico","storePlan":"Piano terra",
    "storeAvatarUrl":"https://cdn/l.jpg","storeKind":"pharmacy","city":"Torino","address":"Via Po 1","lat":45.07,
    "lng":"7.69","isActive":false,"accessRole":"member","tagCount":0})");
  const auto profile = storeProfileFromJson(&answer);
  EXPECT_EQ(profile, (StoreProfile{"s1", "Centro storico", "Piano terra", "https://cdn/l.jpg", "pharmacy", "Torino",
                                   "Via Po 1", 45.07, 7.69, false}));

  const auto stores = withStoreProfile(storeSummariesFromJson(&list), profile);
  ASSERT_EQ(stores.size(), 2u);
  // The expectation starts from a second reading of the list and overwrites the nine profile
  // members. Comparing whole vectors then also proves that the store s2 and the order are
  // unchanged.
  auto expected = storeSummariesFromJson(&list);
  expected[0].name = "Centro storico";
  expected[0].storePlan = "Piano terra";
  expected[0].storeAvatarUrl = "https://cdn/l.jpg";
  expected[0].storeKind = "pharmacy";
  expected[0].city = "Torino";
  expected[0].address = "Via Po 1";
  expected[0].lat = 45.07;
  expected[0].lng = 7.69;
  expected[0].isActive = false;
  EXPECT_EQ(stores, expected);
  EXPECT_TRUE(stores[0].isOwned());
  EXPECT_EQ(stores[0].tagCount, 12);
  EXPECT_EQ(stores[0].productCount, 30);

  // A profile whose id is not in the list changes nothing; in particular, it is not appended as a
  // new store.
  const auto elsewhere = json::parse(R"({"id":"s9","name":"Altrove"})");
  EXPECT_EQ(withStoreProfile(storeSummariesFromJson(&list), storeProfileFromJson(&elsewhere)),
            storeSummariesFromJson(&list));
}

// Of three failures the bare 4 is dropped, while the object with just an eslCode stays, with no
// value for its code and message. The std::nullopt ahead of the 3 stands for a member that the
// JSON does not send.
TEST(WireRecords, StationJobKeepsFailuresThatAreObjects) {
  const auto value = json::parse(R"({"jobId":"j1","status":"error","phase":"sending","queued":3,
    "okProductIds":["p1"],"failures":[{"eslCode":"E1","errorCode":5,"errorMsg":"timeout"},{"eslCode":"E2"},4],
    "error":"Annullato"})");
  const auto job = stationJobFromJson(&value);
  EXPECT_EQ(job, (StationJob{"j1", "error", "sending", std::nullopt, 3, {"p1"},
                             {{"E1", 5, "timeout"}, {"E2", std::nullopt, std::nullopt}}, "Annullato"}));
}

TEST(WireRecords, IntegrationStatusCarriesTheTokenOnlyWhenSent) {
  const auto created = json::parse(R"({"hasToken":true,"tokenPrefix":"lum_ab","createdAt":"2024-01-01T00:00:00Z",
    "rotatedAt":null,"token":"lum_abcdef"})");
  const auto status = integrationStatusFromJson(&created);
  EXPECT_TRUE(status.hasToken);
  EXPECT_EQ(status.tokenPrefix, "lum_ab");
  EXPECT_EQ(status.rotatedAt, std::nullopt);
  EXPECT_EQ(status.token, "lum_abcdef");
  // A null pointer gives a default status, the same way a null pointer gives a default profile in
  // the first test.
  EXPECT_EQ(integrationStatusFromJson(nullptr), IntegrationStatus{});
}

TEST(WireRecords, PriceReviewIsNoneForNullAndReadsItems) {
  // This is a pointer to a JSON null, which is not the same as a null pointer.
  const auto null = json::parse("null");
  EXPECT_EQ(priceReviewFromJson(&null), std::nullopt);
  const auto value = json::parse(R"({"reviewId":"r1","items":[{"productId":"p1","name":"Latte","ean":"800",
    "oldPrice":"1,00","newPrice":"1,20","newCents":120,"hasEsl":true,"repartoId":"d1"}]})");
  // The result is optional, so it is asserted before it is dereferenced. The two prices stay texts
  // with their comma, while newCents is read as a number.
  const auto review = priceReviewFromJson(&value);
  ASSERT_TRUE(review);
  EXPECT_EQ(*review, (PriceReview{"r1", {{"p1", "Latte", "800", "1,00", "1,20", 120, true, "d1"}}}));
}

// Coordinates sent as text are placed where they say, not at the fallback centre.
TEST(WireRecords, CoordinatesSentAsTextAreRead) {
  // Surrounding spaces are tolerated, so " 9.19 " gives 9.19. A word gives no value, and neither
  // does "1e400", which is beyond the range of a double.
  const auto stores = json::parse(R"([{"id":"s1","lat":"45.46","lng":" 9.19 "},{"id":"s2","lat":"Milano","lng":"1e400"}])");
  const auto read = storeSummariesFromJson(&stores);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].lat, 45.46);
  EXPECT_EQ(read[0].lng, 9.19);
  EXPECT_EQ(read[1].lat, std::nullopt);
  EXPECT_EQ(read[1].lng, std::nullopt);
  const auto place = json::parse(R"({"lat":"45.07","lng":"7.68"})");
  EXPECT_EQ(placeDetailsFromJson(&place).lat, 45.07);
  EXPECT_EQ(placeDetailsFromJson(&place).lng, 7.68);
}

TEST(WireRecords, DocumentsAndPlaces) {
  const auto documents = json::parse(R"([{"id":"d1","fileName":"a.pdf","createdAt":"2024-05-01"}])");
  EXPECT_EQ(storeDocumentsFromJson(&documents), (std::vector<StoreDocument>{{"d1", "a.pdf", "2024-05-01"}}));
  const auto suggestions = json::parse(R"([{"placeId":"p","mainText":"Via Roma 1","secondaryText":"Torino"}])");
  EXPECT_EQ(placeSuggestionsFromJson(&suggestions),
            (std::vector<PlaceSuggestion>{{"p", "Via Roma 1", "Torino"}}));
  const auto place = json::parse(R"({"formattedAddress":"Via Roma 1, Torino","address":"Via Roma 1",
    "city":"Torino","lat":45.07,"lng":7.68})");
  EXPECT_EQ(placeDetailsFromJson(&place), (PlaceDetails{"Via Roma 1, Torino", "Via Roma 1", "Torino", 45.07, 7.68}));
}

struct RevisionCase {
  const char* json;
  std::optional<std::string> expected;
};

// A revision may come as text or number and leaves as text. 18446744073709551615 is the largest
// unsigned 64-bit value and must keep all its digits. 1e20 is larger still, so it is parsed as a
// double, yet it is written out in plain digits without an exponent. 42.0 has no fraction and
// passes as "42", while 42.5 is refused.
TEST(WireRecords, RevisionTextTable) {
  const RevisionCase cases[] = {
      {R"("42")", "42"},
      {"42", "42"},
      {"18446744073709551615", "18446744073709551615"},
      {"42.0", "42"},
      {"1e20", "100000000000000000000"},
      {"42.5", std::nullopt},
      {"null", std::nullopt},
      {"true", std::nullopt},
      {"[1]", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto value = json::parse(c.json);
    EXPECT_EQ(revisionText(&value), c.expected) << c.json;
  }
  EXPECT_EQ(revisionText(nullptr), std::nullopt);
}

// ---- store errors --------------------------------------------------------------------------

TEST(StoreErrors, ConflictKeepsTheMessageAndTheRevisionAsText) {
  const ApiError numeric("Revisione superata", 409, json::parse(R"({"currentRevision":42})"));
  const SnapshotConflictError conflict(numeric);
  EXPECT_STREQ(conflict.what(), "Revisione superata");
  EXPECT_EQ(conflict.status(), 409);
  EXPECT_EQ(conflict.currentRevision(), "42");
  EXPECT_STREQ(conflict.name(), "SnapshotConflictError");
  // An error without a body, and one whose currentRevision is an object, both give no revision
  // instead of failing.
  EXPECT_EQ(SnapshotConflictError(ApiError("x", 409)).currentRevision(), std::nullopt);
  EXPECT_EQ(SnapshotConflictError(ApiError("x", 409, json::parse(R"({"currentRevision":{}})"))).currentRevision(),
            std::nullopt);
}

TEST(StoreErrors, ABatchConflictIsItsOwnErrorWithTheRevisionAsText) {
  const StoreOpsConflictError conflict(
      ApiError("Conflitto", 409, json::parse(R"({"currentRevision":42})")));
  EXPECT_STREQ(conflict.what(), "Conflitto");
  EXPECT_EQ(conflict.currentRevision(), "42");
  EXPECT_EQ(conflict.status(), 409);
  EXPECT_STREQ(conflict.name(), "StoreOpsConflictError");
  // Going through the base reference makes dynamic_cast ask for the actual type. A handler for
  // snapshot conflicts must not catch a batch conflict, although both carry status 409.
  const ApiError& asApiError = conflict;
  EXPECT_EQ(dynamic_cast<const SnapshotConflictError*>(&asApiError), nullptr);
  EXPECT_EQ(StoreOpsConflictError(ApiError("x", 409, json::parse(R"({"currentRevision":"7"})"))).currentRevision(),
            "7");
}

TEST(StoreErrors, RejectionPassesTheErrorsArrayOn) {
  const StoreOpsRejectedError rejected(ApiError("Operazioni rifiutate", 422, json::parse(R"({"errors":[{"i":0}]})")));
  // The array is wrapped in a json::value so that both sides of the comparison have the same type.
  EXPECT_EQ(json::value(rejected.errors()), json::parse(R"([{"i":0}])"));
  // An errors member that is not an array, or a missing body, gives an empty array.
  EXPECT_TRUE(StoreOpsRejectedError(ApiError("x", 400, json::parse(R"({"errors":"no"})"))).errors().empty());
  EXPECT_TRUE(StoreOpsRejectedError(ApiError("x", 400)).errors().empty());
}

// Status 404 is enough whatever the message says. For 500 the whole message has to be "not found",
// ignoring case, outer whitespace and the amount of whitespace between the words. That is why "
// NOTFOUND\n" matches, while a final full stop, a leading word or a space in the wrong place does
// not.
TEST(StoreErrors, OpsUnavailableTable) {
  const struct {
    int status;
    const char* message;
    bool expected;
  } cases[] = {
      {404, "anything", true},     {500, "Not found", true},     {500, "  NOTFOUND\n", true},
      {500, "not \t found", true}, {500, "Not found.", false},   {500, "no tfound", false},
      {500, "route not found", false}, {422, "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isStoreOpsUnavailable(c.status, c.message), c.expected) << c.message;
}

// For status 500 the message decides: the phrase is recognised in capitals and after other words,
// while a general internal error does not count.
TEST(StoreErrors, LocalMediaFallbackTable) {
  EXPECT_TRUE(needsLocalMediaUpload(503, "Servizio non disponibile"));
  EXPECT_TRUE(needsLocalMediaUpload(500, "Errore: OBJECT STORAGE NON CONFIGURATO"));
  EXPECT_FALSE(needsLocalMediaUpload(500, "Errore interno"));
  EXPECT_FALSE(needsLocalMediaUpload(401, "Non autenticato"));
}

}  // namespace
}  // namespace lumaro::protocol
