// Address search over the built-in gazetteer: the text the user types
// ("Via Roma 1, Milano", "via roma 1 milano", "Forli") becomes suggestions,
// matched ignoring letter case and accents; a suggestion's id resolves to
// the address, the city and the city's coordinates.
#pragma once

#include <boost/json/object.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::server {

inline constexpr std::size_t MAX_PLACE_SUGGESTIONS = 5;

// Lower case, accents and apostrophes removed, runs of other characters one blank.
std::string foldForSearch(std::string_view text);

// `PlaceSuggestion`s (placeId, mainText, secondaryText), best first; none for fewer than 3 characters.
std::vector<boost::json::object> placeSuggestions(std::string_view query);

// The `PlaceDetails` (formattedAddress, address, city, lat, lng) of a suggestion's id.
std::optional<boost::json::object> placeDetails(std::string_view placeId);

}  // namespace lumaro::server
