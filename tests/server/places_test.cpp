/*
 * Checks the place search at two levels: the functions themselves, then the same search through
 * the HTTP endpoints. The path is the same in both: typed text gives suggestions, and the placeId
 * of a suggestion is handed back to get the details. The id therefore has to carry all that the
 * details need, the typed street included. The HTTP test also covers the service with places
 * switched off and a client without a login.
 */
#include <gtest/gtest.h>

#include <boost/json/object.hpp>
#include <set>

#include "server/place_search.h"
#include "server/places_gazetteer.h"
#include "service_harness.h"

namespace lumaro::server {
namespace {
using namespace lumaro::server::testing;
namespace json = boost::json;

// Both the straight and the typographic apostrophe vanish without leaving a blank, while runs of
// blanks shrink to one and those at the ends go. "ß" folds to a single "s".
TEST(PlaceSearch, FoldingIgnoresCaseAccentsAndApostrophes) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Forlì", "forli"}, {"FORLÌ", "forli"}, {"L'Aquila", "laquila"}, {"L’Aquila", "laquila"},
      {"  Via  Roma, 1 ", "via roma 1"}, {"Città", "citta"}, {"ß", "s"}};
  for (const auto& [text, folded] : cases) EXPECT_EQ(foldForSearch(text), folded) << text;
}

TEST(PlaceSearch, EveryMunicipalityIsFoundByItsNameAndResolves) {
  std::set<std::string> provinces;
  for (const auto& place : italianMunicipalities()) {
    provinces.insert(std::string(place.province));
    const auto suggestions = placeSuggestions(place.name);
    ASSERT_FALSE(suggestions.empty()) << place.name;
    // The full name must rank its own municipality first, even where other names contain it.
    EXPECT_EQ(suggestions[0].at("mainText"), json::value(place.name)) << place.name;
    const auto details = placeDetails(suggestions[0].at("placeId").as_string());
    ASSERT_TRUE(details) << place.name;
    EXPECT_EQ(details->at("city"), json::value(place.name));
    // Also guards against duplicates: two entries of one name would get the same first suggestion,
    // so different latitudes could not both match.
    EXPECT_EQ(details->at("lat"), place.lat);
    // Rough bounds of Italy. The latitude and longitude ranges do not overlap, so a swapped pair
    // fails as well.
    EXPECT_GT(place.lat, 35.0);
    EXPECT_LT(place.lat, 47.5);
    EXPECT_GT(place.lng, 6.5);
    EXPECT_LT(place.lng, 19.0);
  }
  EXPECT_GE(provinces.size(), 107u);  // every province has its capital
}

TEST(PlaceSearch, StreetsAndCitiesFromWhatTheUserTypes) {
  struct Case {
    std::string query;
    std::string mainText;
    std::string formattedAddress;
  };
  // The street keeps the user's spelling and case, while the city takes the gazetteer's: "via roma
  // 1 Milano" gives "via roma 1, Milano MI". The comma is optional, and a city is found by a
  // prefix ("reggio em") or a later word ("emilia").
  const std::vector<Case> cases{{"Via Roma 1, milano", "Via Roma 1", "Via Roma 1, Milano MI"},
                                {"via roma 1 Milano", "via roma 1", "via roma 1, Milano MI"},
                                {"forli", "Forlì", "Forlì FC"},
                                {"reggio em", "Reggio Emilia", "Reggio Emilia RE"},
                                {"Corso Italia 5, L'aquila", "Corso Italia 5", "Corso Italia 5, L'Aquila AQ"},
                                {"emilia", "Reggio Emilia", "Reggio Emilia RE"}};
  for (const auto& [query, mainText, formatted] : cases) {
    const auto suggestions = placeSuggestions(query);
    ASSERT_FALSE(suggestions.empty()) << query;
    EXPECT_EQ(suggestions[0].at("mainText"), json::value(mainText)) << query;
    const auto details = placeDetails(suggestions[0].at("placeId").as_string());
    ASSERT_TRUE(details) << query;
    EXPECT_EQ(details->at("formattedAddress"), json::value(formatted)) << query;
  }
  // Two letters are too few to search, although they begin "Milano".
  EXPECT_TRUE(placeSuggestions("Mi").empty());
  EXPECT_TRUE(placeSuggestions("zzzzzz").empty());
  EXPECT_LE(placeSuggestions("via ").size(), MAX_PLACE_SUGGESTIONS);
  EXPECT_FALSE(placeDetails("atlantide-xx"));
  EXPECT_FALSE(placeDetails(""));
}

TEST(PlacesOverHttp, SearchAndDetailsAndTheSwitchedOffService) {
  for (const bool enabled : {true, false}) {
    TempDir dir;
    RunningService service{dir.path(), ServiceConfig{.databasePath = {}, .places = enabled}};
    Client owner(service.port());
    signInDemoOwner(service, owner);
    // In the query '+' stands for a blank, %2C for the comma and %C3%AC for the UTF-8 bytes of
    // "ì".
    const auto found = owner.send(http::verb::get, "/places/autocomplete?q=Via+Roma+1%2C+Forl%C3%AC&sessionToken=abc");
    // The decoded id is "forli-fc:Via Roma 1", municipality and street joined by a colon; the
    // first suggestion below must carry the same one.
    const auto details = owner.send(http::verb::get, "/places/details?placeId=forli-fc%3AVia%20Roma%201&sessionToken=abc");
    if (!enabled) {
      EXPECT_EQ(found.status, 503);
      EXPECT_EQ(found.str("error"), "Places non configurato");
      EXPECT_EQ(details.str("error"), "Places non configurato");
      continue;
    }
    ASSERT_EQ(found.status, 200) << found.text;
    const auto& first = found["suggestions"].at(0);
    EXPECT_EQ(first.at("mainText"), "Via Roma 1");
    EXPECT_EQ(first.at("secondaryText"), "Forlì FC, Italia");
    EXPECT_EQ(first.at("placeId"), "forli-fc:Via Roma 1");
    ASSERT_EQ(details.status, 200) << details.text;
    EXPECT_EQ(details["place"].at("address"), "Via Roma 1");
    EXPECT_EQ(details["place"].at("city"), "Forlì");
    // An id that resolves to nothing, an empty result from placeDetails, becomes a 404 here.
    EXPECT_EQ(owner.send(http::verb::get, "/places/details?placeId=nowhere").status, 404);
    EXPECT_TRUE(owner.send(http::verb::get, "/places/autocomplete?q=ab")["suggestions"].as_array().empty());
    Client stranger(service.port());
    EXPECT_EQ(stranger.send(http::verb::get, "/places/autocomplete?q=Milano").status, 401);
  }
}

}  // namespace
}  // namespace lumaro::server
