/*
 * Pins down the account rules: reading loosely typed hub statistics, mapping address paths to
 * store ids and back, choosing the stores a user may open, building generated avatars, and
 * deciding which statuses drop the stored token. Most tests are tables that print the failing
 * input. The avatar test builds the whole expected SVG with expectedSvg and compares it with the
 * percent-decoded URL, so a change in a colour, a number or the attribute order shows up.
 */
#include "core/protocol/account_rules.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

namespace lumaro::protocol {
namespace {

namespace json = boost::json;

// ---- Hub statistics ------------------------------------------------------------------------

TEST(AccountRules, NormalizeHubStatsTable) {
  // Bad input falls back field by field and never fails the whole read. Text counts as a number
  // once trimmed, so " 7 " gives 7, while "abc", null and -5 give 0. A startedAt that is not a
  // string is dropped.
  const struct {
    const char* json;
    HubStats expected;
  } cases[] = {
      {R"({"syncCount":12,"startedAt":"2024-03-01T08:00:00Z"})", {12, "2024-03-01T08:00:00Z"}},
      {R"({"syncCount":"abc"})", {0, std::nullopt}},
      {R"({"syncCount":-5,"startedAt":null})", {0, std::nullopt}},
      {R"({"syncCount":" 7 "})", {7, std::nullopt}},
      {R"({"syncCount":null,"startedAt":5})", {0, std::nullopt}},
      {"null", {0, std::nullopt}},
  };
  for (const auto& c : cases) {
    const auto value = json::parse(c.json);
    EXPECT_EQ(normalizeHubStats(&value), c.expected) << c.json;
  }
  // The parameter is a pointer, so a missing answer is a case of its own beside the JSON null in
  // the table; both give the defaults.
  EXPECT_EQ(normalizeHubStats(nullptr), HubStats{});
}

// ---- address paths -------------------------------------------------------------------------

constexpr char STORE_A[] = "0f8fad5b-d9cb-469f-a165-70867728950e";

TEST(AccountRules, StoreIdFromPathTable) {
  // The id has to fill the rest of the path, so a further segment such as /x refuses it.
  // Upper-case hexadecimal digits are accepted and returned as written, not lowered.
  const struct {
    std::string path;
    std::optional<std::string> expected;
  } cases[] = {
      {std::string("/store/") + STORE_A, STORE_A},
      {"/store/0F8FAD5B-D9CB-469F-A165-70867728950E", "0F8FAD5B-D9CB-469F-A165-70867728950E"},
      {"/store/0f8fad5b-d9cb-469f-a165-70867728950", std::nullopt},    // 35 characters
      {"/store/0f8fad5b-d9cb-469f-a165-70867728950ex", std::nullopt},  // 37
      {"/store/0f8fad5g-d9cb-469f-a165-70867728950e", std::nullopt},   // not hexadecimal
      {std::string("/store/") + STORE_A + "/x", std::nullopt},
      {"/hub", std::nullopt},
      {"/", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(storeIdFromPath(c.path), c.expected) << c.path;
  EXPECT_EQ(pathForStore(STORE_A), std::string("/store/") + STORE_A);
  // With no store the path is /hub, which storeIdFromPath in turn reads as no store.
  EXPECT_EQ(pathForStore(std::nullopt), "/hub");
}

TEST(AccountRules, AllowedStoresAreActiveOrOwnedElseTheUsersIds) {
  UserProfile user;
  user.storeIds = {"a", "b"};
  StoreSummary active;
  active.id = "s-active";
  active.isActive = true;
  StoreSummary owned;
  owned.id = "s-owned";
  owned.accessRole = "owner";
  StoreSummary closed;
  closed.id = "s-closed";
  closed.accessRole = "member";
  // Being active or having the owner role is enough on its own, and the result keeps the order of
  // the list. A member of a store that is not active gets nothing from it.
  EXPECT_EQ(allowedStoreIds(user, {active, owned, closed}), (std::vector<std::string>{"s-active", "s-owned"}));
  // The ids in the profile are used only when no listed store qualifies, which includes an empty
  // list; they are not merged with the result above.
  EXPECT_EQ(allowedStoreIds(user, {closed}), user.storeIds);
  EXPECT_EQ(allowedStoreIds(user, {}), user.storeIds);
}

TEST(AccountRules, InitialSessionOpensOnlyAnAllowedStoreFromThePath) {
  const std::string path = std::string("/store/") + STORE_A;
  EXPECT_EQ(resolveInitialSession(path, {STORE_A}), STORE_A);
  // A well-formed id in the path is not enough: it must also be among the allowed ids, otherwise
  // no store is opened.
  EXPECT_EQ(resolveInitialSession(path, {"other"}), std::nullopt);
  EXPECT_EQ(resolveInitialSession("/hub", {STORE_A}), std::nullopt);
}

// ---- avatars -------------------------------------------------------------------------------

std::string percentDecode(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow the sign. For "%3C" the size is 3 and i is 0, so 2 < 3 holds and
    // "<" is produced; a sign too near the end is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      result.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      // Skips the two digits; the loop's own step moves past the sign.
      i += 2;
    } else {
      result.push_back(text[i]);
    }
  }
  return result;
}

// Opacity is held as text because the SVG is compared character by character, and formatting a
// floating-point number here could spell it differently.
struct Circle {
  int cx, cy, r;
  const char* fill;
  const char* opacity;
};

// Quotes, spaces and attribute order must match the generator exactly. The circles are written in
// the order given, which is also the order they are painted.
std::string expectedSvg(int rotation, const char* p0, const char* p1, std::vector<Circle> circles) {
  std::string svg = std::string(
                        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\"><defs><linearGradient "
                        "id=\"g\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\" gradientTransform=\"rotate(") +
                    std::to_string(rotation) + " 0.5 0.5)\"><stop offset=\"0%\" stop-color=\"" + p0 +
                    "\"/><stop offset=\"100%\" stop-color=\"" + p1 +
                    "\"/></linearGradient></defs><rect width=\"100\" height=\"100\" fill=\"url(#g)\"/>";
  for (const auto& c : circles) {
    svg += "<circle cx=\"" + std::to_string(c.cx) + "\" cy=\"" + std::to_string(c.cy) + "\" r=\"" +
           std::to_string(c.r) + "\" fill=\"" + c.fill + "\" opacity=\"" + c.opacity + "\"/>";
  }
  return svg + "</svg>";
}

TEST(AccountRules, GeneratedAvatarTable) {
  // Hashes worked out by hand from the UTF-16 units: "guest" → 98708952,
  // "Anna Rossi" → 2774398252 (negative as a signed integer, so negative
  // centres and remainders occur), "é😀" → 1996812 (a surrogate pair).
  const struct {
    // The rows fit a hash that multiplies by 31 and adds the next unit: the third seed runs 233,
    // 62580, 1996812. In each row the rotation equals the unsigned hash modulo 360, so 98708952
    // gives 192 and 2774398252 gives 292.
    std::string seed;
    std::string svg;
  } cases[] = {
      {"guest", expectedSvg(192, "#0062FF", "#5B8CFF",
                            {{56, 38, 28, "#5B8CFF", "0.47"},
                             {69, 63, 41, "#00B4D8", "0.53"},
                             {63, 58, 49, "#5B8CFF", "0.54"},
                             {55, 53, 30, "#00B4D8", "0.62"}})},
      {"Anna Rossi", expectedSvg(292, "#4ECDC4", "#45B7D1",
                                 {{-22, -1, 16, "#45B7D1", "0.11"},
                                  {14, -26, 22, "#0062FF", "0.14"},
                                  {-26, 7, 17, "#45B7D1", "0.29"},
                                  {-31, -2, 27, "#0062FF", "0.33"}})},
      {"\xC3\xA9\xF0\x9F\x98\x80", expectedSvg(252, "#4ECDC4", "#45B7D1",
                                               {{26, 23, 40, "#45B7D1", "0.47"},
                                                {20, 20, 28, "#0062FF", "0.38"},
                                                {20, 27, 28, "#45B7D1", "0.35"},
                                                {50, 35, 35, "#0062FF", "0.35"}})},
  };
  for (const auto& c : cases) {
    const auto url = generateAbstractAvatar(c.seed);
    constexpr std::string_view prefix = "data:image/svg+xml,";
    // Stops the test here, since cutting off a prefix that is not there would make the later
    // checks meaningless.
    ASSERT_TRUE(url.starts_with(prefix)) << c.seed;
    const auto encoded = url.substr(prefix.size());
    // Checked before decoding, because percentDecode copies plain characters through and would
    // hide a URL that was never encoded.
    EXPECT_EQ(encoded.find_first_of("<>\" #/=:,"), std::string::npos) << "not percent-encoded: " << c.seed;
    EXPECT_EQ(percentDecode(encoded), c.svg) << c.seed;
  }
  EXPECT_EQ(generateAbstractAvatar(""), generateAbstractAvatar("guest"));
}

TEST(AccountRules, UserAvatarPrefersTheTrimmedUrlThenIdThenUsername) {
  UserProfile user;
  user.id = "u1";
  user.username = "anna";
  user.avatarUrl = "  https://cdn.example/a.jpg ";
  EXPECT_EQ(resolveUserAvatar(user), "https://cdn.example/a.jpg");
  // A URL of spaces counts as absent. The steps take one source after another away from the same
  // user, so their order matters.
  user.avatarUrl = "   ";
  EXPECT_EQ(resolveUserAvatar(user), generateAbstractAvatar("u1"));
  user.id.clear();
  EXPECT_EQ(resolveUserAvatar(user), generateAbstractAvatar("anna"));
  EXPECT_EQ(resolveUserAvatar(UserProfile{}), generateAbstractAvatar("guest"));
}

TEST(AccountRules, OnlyARefusalForgetsTheStoredToken) {
  const struct {
    int status;
    bool refused;
  } cases[] = {{401, true}, {403, true}, {0, false}, {500, false}, {502, false}, {503, false},
               {404, false}, {400, false}, {200, false}};
  // Of these statuses only 401 and 403 refuse the token. Server failures such as 500 or 503 keep
  // it, so a passing outage does not cost the user the stored token.
  for (const auto& c : cases) EXPECT_EQ(refusesStoredToken(c.status), c.refused) << c.status;
}

}  // namespace
}  // namespace lumaro::protocol
