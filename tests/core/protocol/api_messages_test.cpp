/*
 * Covers the texts shown for API answers and connection failures, and the reading of a response
 * body. errorStatusMessage is tested with the raw body and the result of parseResponseBody
 * together, as it needs the parsed members first and the text as a fallback. Event stream errors
 * follow nearly the same choices with their own final wording. The user-facing texts are Italian
 * and compared exactly, so rewording one means changing its row.
 */
#include "core/protocol/api_messages.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

namespace lumaro::protocol {
namespace {

struct HtmlCase {
  std::string text;
  bool html;
};

class LooksLikeHtml : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(LooksLikeHtml, RecognisesTheStartOfAPage) { EXPECT_EQ(looksLikeHtml(GetParam().text), GetParam().html); }

// The tag name must be closed by ">" or white space, so "<html\n>" passes while "<html" and
// "<htmlx>" do not. A leading space also fails here; errorStatusMessage still recognises such a
// page, as its htmlAfterSpaces row shows.
INSTANTIATE_TEST_SUITE_P(Table, LooksLikeHtml,
                         ::testing::Values(HtmlCase{"<!DOCTYPE html><html>", true}, HtmlCase{"<!doctype HTML>", true},
                                           HtmlCase{"<html>", true}, HtmlCase{"<HTML lang=\"it\">", true},
                                           HtmlCase{"<html\n>", true}, HtmlCase{"<html", false},
                                           HtmlCase{"<htmlx>", false}, HtmlCase{" <html>", false},
                                           HtmlCase{"{\"a\":1}", false}, HtmlCase{"", false}));

struct StatusCase {
  std::string name;
  int status;
  std::string path;
  std::string body;
  std::string message;
};

class ErrorStatusMessage : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ErrorStatusMessage, ReadsTheServiceAnswer) {
  const auto& c = GetParam();
  EXPECT_EQ(errorStatusMessage(c.status, c.path, c.body, parseResponseBody(c.body)), c.message);
}

// Two different letters show which end survives the cut to 200 characters: only the letter a may
// remain.
const std::string LONG_TEXT = std::string(250, 'a') + std::string(50, 'b');

// The rows fix the order of choice. A non-blank string in error wins, then message. Objects and
// arrays without either give the status and path. An HTML page gets a fixed text, and other text
// is trimmed and cut. Trimming comes first: in longText the two leading spaces would otherwise
// leave only 198 letters. A body that is a JSON string is shown raw, with its quotes.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorStatusMessage,
    ::testing::Values(
        StatusCase{"errorMember", 404, "/stores/x", R"({"error":"Not found"})", "Not found"},
        StatusCase{"blankErrorThenMessage", 400, "/me", R"({"error":"  ","message":"Campo mancante"})", "Campo mancante"},
        StatusCase{"errorNotString", 400, "/me", R"({"error":{"code":1},"message":"Riprova"})", "Riprova"},
        StatusCase{"objectWithoutTexts", 500, "/me", R"({"detail":"x"})", "API 500: /me"},
        StatusCase{"arrayBody", 500, "/me", R"(["error"])", "API 500: /me"},
        StatusCase{"htmlPage", 502, "/me", "<!DOCTYPE html><html><body>Bad gateway</body></html>",
                   "API 502: risposta non JSON. Riprova."},
        StatusCase{"htmlAfterSpaces", 502, "/me", "\n  <html><body>x</body></html>", "API 502: risposta non JSON. Riprova."},
        StatusCase{"longText", 500, "/me", "  " + LONG_TEXT + "  ", std::string(200, 'a')},
        StatusCase{"shortText", 503, "/me", "Service Unavailable\n", "Service Unavailable"},
        StatusCase{"jsonString", 500, "/me", "\"oops\"", "\"oops\""},
        StatusCase{"emptyBody", 500, "/me", "", "API 500: /me"},
        StatusCase{"blankBody", 401, "/auth/login", " \n ", "API 401: /auth/login"}),
    [](const auto& info) { return info.param.name; });

TEST(ErrorStatusMessage, CutsTextAtCharactersNotBytes) {
  const std::string accented(300, 'x');
  std::string text;
  // In UTF-8 this letter takes two bytes, so a cut at 200 bytes would leave 100 letters instead of
  // the 200 expected below.
  for (int i = 0; i < 250; ++i) text += "è";
  const auto message = errorStatusMessage(500, "/me", text, std::nullopt);
  std::string expected;
  for (int i = 0; i < 200; ++i) expected += "è";
  EXPECT_EQ(message, expected);
}

struct NetworkFailureCase {
  NetworkFailure failure;
  const char* what;
};

class NetworkFailureText : public ::testing::TestWithParam<NetworkFailureCase> {};

TEST_P(NetworkFailureText, SaysInItalianWhatWentWrongAndAdvises) {
  // Only the words in brackets depend on the failure; the advice around them is the same for each
  // row.
  EXPECT_EQ(networkFailureMessage(GetParam().failure),
            std::string("Connessione API fallita (") + GetParam().what +
                "). Se usi l'app desktop, verifica che il server consenta le richieste PUT da altre origini "
                "(CORS).");
}

INSTANTIATE_TEST_SUITE_P(
    Table, NetworkFailureText,
    ::testing::Values(NetworkFailureCase{NetworkFailure::refused, "connessione rifiutata"},
                      NetworkFailureCase{NetworkFailure::hostNotFound, "indirizzo del servizio non trovato"},
                      NetworkFailureCase{NetworkFailure::timedOut, "tempo di attesa scaduto"},
                      NetworkFailureCase{NetworkFailure::closed, "connessione interrotta"},
                      NetworkFailureCase{NetworkFailure::secureChannel, "connessione sicura non riuscita"},
                      NetworkFailureCase{NetworkFailure::proxy, "proxy non raggiungibile"},
                      NetworkFailureCase{NetworkFailure::offline, "rete non disponibile"},
                      NetworkFailureCase{NetworkFailure::other, "errore di rete"}));

TEST(NonJsonSuccessMessage, TellsHtmlFromOtherText) {
  EXPECT_EQ(nonJsonSuccessMessage("/me", "ok"), "API risposta non JSON su /me.");
  // Only the start is compared, so the rest of the HTML text may change without breaking this
  // test.
  EXPECT_TRUE(nonJsonSuccessMessage("/me", "<!DOCTYPE html>").starts_with("API senza JSON (HTML). "));
}

TEST(EventStreamErrorMessage, ReadsTheBodyAsEveryOtherFailure) {
  // Differs from errorStatusMessage in the fallback: with no path to name, a blank body or JSON
  // without a usable text gives "SSE" and the status. An HTML page keeps the API wording, and the
  // cut at 200 characters applies here too.
  const struct {
    int status;
    std::string body;
    std::string message;
  } cases[] = {
      {404, R"({"error":"Negozio non trovato"})", "Negozio non trovato"},
      {401, R"({"error":"  ","message":"Sessione scaduta"})", "Sessione scaduta"},
      {503, R"({"retry":true})", "SSE 503"},
      {500, "[1,2]", "SSE 500"},
      {500, "", "SSE 500"},
      {500, "  \n", "SSE 500"},
      {403, "  Accesso negato \n", "Accesso negato"},
      {502, "<!DOCTYPE html><p>gateway</p>", "API 502: risposta non JSON. Riprova."},
      {500, std::string(300, 'x'), std::string(200, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(eventStreamErrorMessage(c.status, c.body), c.message) << c.body;
}

TEST(ParseResponseBody, GivesNoneForBlankOrBrokenText) {
  EXPECT_FALSE(parseResponseBody("").has_value());
  EXPECT_FALSE(parseResponseBody("  \n").has_value());
  EXPECT_FALSE(parseResponseBody(R"({"a":)").has_value());
  EXPECT_FALSE(parseResponseBody("ok").has_value());
  EXPECT_EQ(parseResponseBody(R"({"a":1})"), boost::json::parse(R"({"a":1})"));
  // Valid JSON null gives a result that holds null, which callers must tell apart from the empty
  // result for blank or broken text.
  EXPECT_EQ(parseResponseBody("null"), boost::json::value(nullptr));
  // The answer's own revision keeps every digit; the depth is the caller's.
  EXPECT_EQ(parseResponseBody(R"({"revision":98765432109876543210})"),
            boost::json::parse(R"({"revision":"98765432109876543210"})"));
  // The object adds one level to the 100 arrays, so the depth is 101. The default limit refuses
  // it, and a caller's limit of exactly 101 lets it through.
  const std::string deep = "{\"a\":" + std::string(100, '[') + std::string(100, ']') + "}";
  EXPECT_FALSE(parseResponseBody(deep).has_value());
  EXPECT_TRUE(parseResponseBody(deep, {.maxDepth = 101}).has_value());
}

}  // namespace
}  // namespace lumaro::protocol
