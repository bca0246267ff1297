/*
 * Holds the rules for a signed-in user's surroundings: sync statistics, store paths, the stores a
 * user may open, and the avatar. The functions keep no state and answer bad input with a default
 * or an empty optional. Opening a store from a path runs through storeIdFromPath and then a check
 * against the allowed ids. An avatar comes from the user's own URL, or else from a hash of a seed
 * that picks colours and shapes for an SVG, so the same seed gives the same picture.
 */
#include "core/protocol/account_rules.h"

#include <array>
#include <boost/json/value.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace lumaro::protocol {
namespace {

namespace json = boost::json;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Accepts a number, numeric text or a bool: " 12 " gives 12 and true gives 1. Null, arrays,
// objects and negative values give 0.
double syncCountOf(const json::value* value) {
  if (!value) return 0;
  double number = 0;
  if (value->is_number()) {
    number = value->to_number<double>();
  } else if (value->is_string()) {
    const auto digits = trim(value->get_string());
    if (digits.empty()) return 0;
    const auto* end = digits.data() + digits.size();
    const auto [last, error] = std::from_chars(digits.data(), end, number);
    // Text must be a number to its last character, so "12abc" counts as 0 and not 12.
    if (error != std::errc() || last != end) return 0;
  } else if (value->is_bool()) {
    number = value->get_bool() ? 1 : 0;
  }
  // from_chars also reads "inf" and "nan", which pass the check above and are stopped here.
  if (!std::isfinite(number) || number < 0) return 0;
  return number;
}

// The text as UTF-16 code units (invalid UTF-8 bytes read as U+FFFD), which
// is what the avatar hash has always been computed over.
std::vector<std::uint16_t> utf16Units(std::string_view text) {
  std::vector<std::uint16_t> units;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::uint32_t code = 0xFFFD;
    // Stays 1 unless a whole sequence proves valid, so decoding resumes at the very next byte. The
    // bytes E2 82 followed by "A" give U+FFFD, U+FFFD, "A".
    std::size_t length = 1;
    std::size_t extra = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      code = lead & 0x1F, extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      code = lead & 0x0F, extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      code = lead & 0x07, extra = 3;
    }
    if (extra > 0) {
      // The last continuation byte must lie inside the text; this guards the reads in the loop.
      bool valid = i + extra < text.size();
      for (std::size_t k = 1; valid && k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) valid = false;
        else code = (code << 6) | (next & 0x3F);
      }
      // Smallest code point for each number of continuation bytes. Overlong forms fall below it:
      // C0 80 decodes to 0, less than 0x80, and is refused. Surrogates encoded directly are
      // refused as well.
      static constexpr std::array<std::uint32_t, 4> smallest{0, 0x80, 0x800, 0x10000};
      if (valid && code >= smallest[extra] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
        length = extra + 1;
      } else {
        code = 0xFFFD;
      }
    }
    if (code > 0xFFFF) {
      // Splits into a surrogate pair: U+1F600 leaves 0xF600, which gives D83D and DE00.
      code -= 0x10000;
      units.push_back(static_cast<std::uint16_t>(0xD800 + (code >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(code));
    }
    i += length;
  }
  return units;
}

std::uint32_t hashSeed(std::string_view seed) {
  std::uint32_t h = 0;
  // Unsigned arithmetic wraps modulo 2^32 by definition. "ab" gives 97 * 31 + 98 = 3105.
  for (const auto unit : utf16Units(seed)) h = h * 31u + unit;
  return h;
}

// Percent-encoding of a URI component: only A–Z a–z 0–9 - _ . ! ~ * ' ( ) stay.
std::string encodeUriComponent(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string result;
  result.reserve(text.size() * 2);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                       std::string_view("-_.!~*'()").find(c) != std::string_view::npos;
    if (plain) {
      result.push_back(c);
    } else {
      result.push_back('%');
      result.push_back(hex[byte >> 4]);
      result.push_back(hex[byte & 0xF]);
    }
  }
  return result;
}

constexpr std::array<std::array<std::string_view, 3>, 8> AVATAR_PALETTES{{
    {"#0062FF", "#5B8CFF", "#00B4D8"},
    {"#7B61FF", "#B794F6", "#FF6B9D"},
    {"#00C2A8", "#36D399", "#0062FF"},
    {"#FF8A5C", "#FFB347", "#FF6B6B"},
    {"#4ECDC4", "#45B7D1", "#0062FF"},
    {"#A855F7", "#6366F1", "#22D3EE"},
    {"#F97316", "#FACC15", "#0062FF"},
    {"#14B8A6", "#0EA5E9", "#6366F1"},
}};

}  // namespace

HubStats normalizeHubStats(const json::value* value) {
  if (!value || !value->is_object()) return {};
  HubStats stats;
  stats.syncCount = syncCountOf(member(value, "syncCount"));
  stats.startedAt = stringMember(value, "startedAt");
  return stats;
}

bool isStoreIdText(std::string_view id) {
  if (id.size() != 36) return false;
  for (const char c : id) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '-') return false;
  }
  return true;
}

std::optional<std::string> storeIdFromPath(std::string_view path) {
  constexpr std::string_view prefix = "/store/";
  if (!path.starts_with(prefix)) return std::nullopt;
  // The whole rest of the path must be the id, so a trailing slash or further segment gives none.
  const auto id = path.substr(prefix.size());
  if (!isStoreIdText(id)) return std::nullopt;
  return std::string(id);
}

std::string pathForStore(const std::optional<std::string>& storeId) {
  return storeId ? "/store/" + *storeId : std::string(HUB_PATH);
}

std::vector<std::string> allowedStoreIds(const UserProfile& user, const std::vector<StoreSummary>& stores) {
  std::vector<std::string> ids;
  for (const auto& store : stores) {
    if (store.isActive || store.isOwned()) ids.push_back(store.id);
  }
  // The ids in the profile count only when no listed store is active or owned, which includes an
  // empty list.
  return ids.empty() ? user.storeIds : ids;
}

std::optional<std::string> resolveInitialSession(std::string_view path, const std::vector<std::string>& allowedIds) {
  auto id = storeIdFromPath(path);
  if (!id) return std::nullopt;
  for (const auto& allowed : allowedIds) {
    // The comparison is exact, so an id in another letter case does not match.
    if (allowed == *id) return id;
  }
  return std::nullopt;
}

std::optional<std::string> trimmedOrNone(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const auto trimmed = trim(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Other failures, such as 500, do not count as a refusal of the token.
bool refusesStoredToken(int status) { return status == 401 || status == 403; }

std::string resolveUserAvatar(const UserProfile& user) {
  // A blank URL counts as none. The id comes before the username as seed, so renaming a user who
  // has an id leaves the picture unchanged.
  if (auto url = trimmedOrNone(user.avatarUrl)) return *url;
  if (!user.id.empty()) return generateAbstractAvatar(user.id);
  if (!user.username.empty()) return generateAbstractAvatar(user.username);
  return generateAbstractAvatar("guest");
}

std::string generateAbstractAvatar(std::string_view seed) {
  const std::uint32_t h = hashSeed(seed.empty() ? std::string_view("guest") : seed);
  const auto& palette = AVATAR_PALETTES[h % 8];
  // The circles use the hash as a signed number, while palette and angle use it unsigned. From
  // 2^31 up the shifted values are negative and so are their remainders; using unsigned values
  // here would change the pictures of those seeds.
  const auto signedHash = static_cast<std::int32_t>(h);
  const auto s = [signedHash](int k) { return signedHash >> k; };

  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\"><defs>"
      "<linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\" gradientTransform=\"rotate(" +
      std::to_string(h % 360) + " 0.5 0.5)\"><stop offset=\"0%\" stop-color=\"" + std::string(palette[0]) +
      "\"/><stop offset=\"100%\" stop-color=\"" + std::string(palette[1]) +
      "\"/></linearGradient></defs><rect width=\"100\" height=\"100\" fill=\"url(#g)\"/>";
  for (int i = 0; i < 4; ++i) {
    // The remainder lies between -23 and 23, so the radius lies between 5 and 51. For "ab" (3105)
    // the first circle gets radius 28 + 9 = 37, centre 72, 76 and opacity 0.50, on the second
    // palette with the gradient turned by 225 degrees.
    const int radius = 28 + s(4 * i) % 24;
    const int cx = 20 + s(3 * i + 1) % 60;
    const int cy = 20 + s(5 * i + 2) % 60;
    const int hundredths = 35 + s(2 * i) % 30;  // 0.06 … 0.64, written with two decimals
    // Values below 10 need the extra zero: 6 must become 0.06, not 0.6.
    std::string opacity = "0." + std::string(hundredths < 10 ? "0" : "") + std::to_string(hundredths);
    svg += "<circle cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\" r=\"" +
           std::to_string(radius) + "\" fill=\"" + std::string(i % 2 == 0 ? palette[1] : palette[2]) +
           "\" opacity=\"" + opacity + "\"/>";
  }
  svg += "</svg>";
  // The SVG must be encoded because its colours contain "#", which would otherwise start a URL
  // fragment.
  return "data:image/svg+xml," + encodeUriComponent(svg);
}

}  // namespace lumaro::protocol
