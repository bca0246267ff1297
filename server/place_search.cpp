/*
 * Suggests Italian municipalities for typed text, with or without a street, and turns a chosen
 * suggestion back into an address. Names and input pass through foldForSearch(), so case, accents
 * and apostrophes do not matter. candidates() splits the text into street and city, scores and
 * sorts the matches, and placeSuggestions() turns the best into objects. Their placeId holds the
 * folded municipality and the street itself, so placeDetails() needs no memory of the search.
 */
#include "server/place_search.h"

#include <algorithm>
#include <cctype>

#include "server/http_json.h"
#include "server/places_gazetteer.h"

namespace lumaro::server {
namespace json = boost::json;

namespace {

constexpr std::size_t MAX_STREET_BYTES = 200;
// Folding leaves no colon in a slug, so the first one in a placeId is the separator even if the
// street contains another.
constexpr char STREET_SEPARATOR = ':';

// Base letters of U+00C0–U+00FF (Latin-1 letters), '\0' for the signs among them.
constexpr char LATIN1_BASE[] =
    "aaaaaaaceeeeiiii"  // C0–CF
    "dnooooo\0ouuuuyts"  // D0–DF
    "aaaaaaaceeeeiiii"  // E0–EF
    "dnooooo\0ouuuuyty";  // F0–FF

// The province tells municipalities of the same name apart: L'Aquila with province AQ gives
// "laquila-aq".
std::string slugOf(const Municipality& place) {
  auto slug = foldForSearch(place.name);
  std::replace(slug.begin(), slug.end(), ' ', '-');
  return slug + "-" + foldForSearch(place.province);
}

std::string secondaryText(const Municipality& place) {
  return std::string(place.name) + " " + std::string(place.province) + ", Italia";
}

// How well the folded city text matches a municipality; 0: not at all.
int cityScore(const std::string& wanted, const Municipality& place) {
  // Without this, an empty text would count as a prefix of every name.
  if (wanted.empty()) return 0;
  const auto name = foldForSearch(place.name);
  if (name == wanted) return 3;
  if (name.starts_with(wanted)) return 2;
  // The space in front ties the match to the start of a word: "calabria" finds "reggio calabria",
  // but "labria" does not.
  return name.find(" " + wanted) != std::string::npos ? 1 : 0;
}

struct Candidate {
  const Municipality* place;
  int score;
  std::string street;
};

// The typed text as (street, city): the part after the last comma is the
// city; without a comma, a city name that ends the text, else the whole text.
std::vector<Candidate> candidates(std::string_view query) {
  std::vector<Candidate> found;
  const auto add = [&](const std::string& street, const std::string& cityText, bool exactOnly) {
    const auto wanted = foldForSearch(cityText);
    for (const auto& place : italianMunicipalities()) {
      const auto score = cityScore(wanted, place);
      if (score > 0 && (!exactOnly || score == 3)) found.push_back({&place, score, street});
    }
  };
  const auto comma = query.rfind(',');
  if (comma != std::string_view::npos) {
    add(trimmed(query.substr(0, comma)), trimmed(query.substr(comma + 1)), false);
  } else {
    add({}, trimmed(query), false);
    // "via roma 1 milano": try each tail of the words as a city name.
    const auto text = trimmed(query);
    for (auto blank = text.find(' '); blank != std::string::npos; blank = text.find(' ', blank + 1)) {
      add(trimmed(text.substr(0, blank)), text.substr(blank + 1), true);
    }
  }
  // Matches with a street come first, even ahead of a better city score; then the score decides,
  // then the name.
  std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
    if (a.street.empty() != b.street.empty()) return !a.street.empty();
    if (a.score != b.score) return a.score > b.score;
    return a.place->name < b.place->name;
  });
  return found;
}

}  // namespace

std::string foldForSearch(std::string_view text) {
  std::string folded;
  bool blank = false;
  // A space is only remembered, and written once another character follows. The result therefore
  // has no leading, trailing or double spaces.
  const auto put = [&](char c) {
    if (c == ' ') {
      blank = !folded.empty();
      return;
    }
    if (blank) folded += ' ';
    blank = false;
    folded += c;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // In UTF-8 the lead byte C3 covers U+00C0 to U+00FF, and the second byte gives the table
    // index: ì is C3 AC, index 44, which holds 'i'.
    if (byte == 0xC3 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[++i]);
      const auto index = static_cast<std::size_t>(next - 0x80);
      // The range is tested before the table is read, because index wraps around for a byte below
      // 0x80. Signs such as × become a space.
      put(next >= 0x80 && next <= 0xBF && LATIN1_BASE[index] != '\0' ? LATIN1_BASE[index] : ' ');
    } else if (byte == '\'' || (byte == 0xE2 && text.substr(i, 3) == "\xE2\x80\x99")) {
      i += byte == 0xE2 ? 2 : 0;  // L'Aquila and L’Aquila both fold to "laquila"
    } else if (std::isalnum(byte) && byte < 0x80) {
      put(static_cast<char>(std::tolower(byte)));
    } else {
      // Each byte of a longer character lands here, but the spaces collapse into one.
      put(' ');
    }
  }
  return folded;
}

std::vector<json::object> placeSuggestions(std::string_view query) {
  std::vector<json::object> suggestions;
  // Counted in bytes after trimming, so an accented letter counts as two.
  if (trimmed(query).size() < 3) return suggestions;
  for (const auto& candidate : candidates(query)) {
    if (suggestions.size() == MAX_PLACE_SUGGESTIONS) break;
    const auto street = candidate.street.substr(0, MAX_STREET_BYTES);
    auto placeId = slugOf(*candidate.place);
    if (!street.empty()) placeId += STREET_SEPARATOR + street;
    // The same place can turn up twice, for instance when a double space makes two tails fold
    // alike; the better-sorted one is kept.
    const auto duplicate = std::any_of(suggestions.begin(), suggestions.end(),
                                       [&](const json::object& s) { return s.at("placeId").as_string() == placeId; });
    if (duplicate) continue;
    suggestions.push_back({{"placeId", placeId},
                           {"mainText", street.empty() ? std::string(candidate.place->name) : street},
                           {"secondaryText", street.empty() ? std::string(candidate.place->province) + ", " +
                                                                  std::string(candidate.place->region) + ", Italia"
                                                            : secondaryText(*candidate.place)}});
  }
  return suggestions;
}

// Only the slug is looked up; the street comes back as given in the id. "milano-mi:via roma 1"
// becomes "via roma 1, Milano MI", with the coordinates of the municipality, not of the street.
std::optional<json::object> placeDetails(std::string_view placeId) {
  const auto separator = placeId.find(STREET_SEPARATOR);
  // Without a separator the length is npos, so the whole id is the slug.
  const auto slug = placeId.substr(0, separator);
  const auto street =
      separator == std::string_view::npos ? std::string() : trimmed(placeId.substr(separator + 1)).substr(0, MAX_STREET_BYTES);
  for (const auto& place : italianMunicipalities()) {
    if (slugOf(place) != slug) continue;
    const auto city = std::string(place.name) + " " + std::string(place.province);
    return json::object{{"formattedAddress", street.empty() ? city : street + ", " + city},
                        {"address", street},
                        {"city", place.name},
                        {"lat", place.lat},
                        {"lng", place.lng}};
  }
  return std::nullopt;
}

}  // namespace lumaro::server
