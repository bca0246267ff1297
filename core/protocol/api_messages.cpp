/*
 * Turns a failed exchange with the service into one sentence for the user, preferring what the
 * service itself said over a generic line built from the status. The messages for error statuses
 * and for event streams both go through messageInBody; they differ in the fallback and in where
 * the body is parsed, by the caller for the first and here for the second. Nothing is kept between
 * calls, so the functions can be used in any order.
 */
#include "core/protocol/api_messages.h"

#include <algorithm>
#include <cctype>

#include "core/protocol/json_input.h"

namespace lumaro::protocol {
namespace {

constexpr std::size_t MAX_TEXT_MESSAGE_CHARS = 200;

// The cast matters: std::isspace is undefined for negative values, which bytes of non-ASCII UTF-8
// become where char is signed.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

// The first `count` characters of UTF-8 text, never cutting a character in two.
std::string_view firstCharacters(std::string_view text, std::size_t count) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Bytes of the form 10xxxxxx continue a character; any other byte starts one. With "è!" and
    // count 1 the bytes are C3 A8 21: C3 raises the counter to 1, A8 is passed over, and 21 finds
    // the limit reached, so the cut falls at offset 2.
    if ((byte & 0xC0) != 0x80) {
      if (characters == count) return text.substr(0, i);
      ++characters;
    }
  }
  return text;
}

// A blank string counts as missing, so the caller can go on to its next choice; other text is
// returned untrimmed.
std::optional<std::string> nonBlankStringMember(const boost::json::value& body, std::string_view key) {
  const auto* object = body.if_object();
  if (!object) return std::nullopt;
  const auto* member = object->if_contains(key);
  if (!member || !member->is_string()) return std::nullopt;
  const std::string_view text = member->get_string();
  if (trim(text).empty()) return std::nullopt;
  return std::string(text);
}

// What an error answer's body says: its `error`, else its `message`, else its
// text (HTML gets a fixed sentence); none when it says nothing of its own.
std::optional<std::string> messageInBody(int status, std::string_view bodyText,
                                         const std::optional<boost::json::value>& parsedBody) {
  // An object or array without a usable member ends here with none, so raw JSON is not shown and
  // the caller's fallback applies. A scalar body, such as a quoted string or a number, goes on to
  // be shown as plain text.
  if (parsedBody && (parsedBody->is_object() || parsedBody->is_array())) {
    if (auto error = nonBlankStringMember(*parsedBody, "error")) return error;
    return nonBlankStringMember(*parsedBody, "message");
  }
  const auto trimmed = trim(bodyText);
  if (trimmed.empty()) return std::nullopt;
  // The test looks at the very first character, which is why it gets the trimmed text.
  if (looksLikeHtml(trimmed)) return "API " + std::to_string(status) + ": risposta non JSON. Riprova.";
  return std::string(firstCharacters(trimmed, MAX_TEXT_MESSAGE_CHARS));
}

}  // namespace

bool looksLikeHtml(std::string_view text) {
  if (startsWithIgnoringCase(text, "<!DOCTYPE html")) return true;
  // The size test comes before text[5] is read. "<html>" and "<html lang" pass, while "<html"
  // alone and "<htmlx" do not.
  if (!startsWithIgnoringCase(text, "<html") || text.size() == 5) return false;
  const char next = text[5];
  return next == '>' || isSpace(next);
}

std::string networkFailureMessage(NetworkFailure failure) {
  // Stays in place for `other`, which adds no detail of its own.
  const char* what = "errore di rete";
  switch (failure) {
    case NetworkFailure::refused: what = "connessione rifiutata"; break;
    case NetworkFailure::hostNotFound: what = "indirizzo del servizio non trovato"; break;
    case NetworkFailure::timedOut: what = "tempo di attesa scaduto"; break;
    case NetworkFailure::closed: what = "connessione interrotta"; break;
    case NetworkFailure::secureChannel: what = "connessione sicura non riuscita"; break;
    case NetworkFailure::proxy: what = "proxy non raggiungibile"; break;
    case NetworkFailure::offline: what = "rete non disponibile"; break;
    case NetworkFailure::other: break;
  }
  return std::string("Connessione API fallita (") + what +
         "). Se usi l'app desktop, verifica che il server consenta le richieste PUT da altre origini (CORS).";
}

std::string statusPathMessage(int status, std::string_view path) {
  return "API " + std::to_string(status) + ": " + std::string(path);
}

std::string errorStatusMessage(int status, std::string_view path, std::string_view bodyText,
                               const std::optional<boost::json::value>& parsedBody) {
  return messageInBody(status, bodyText, parsedBody).value_or(statusPathMessage(status, path));
}

std::string eventStreamErrorMessage(int status, std::string_view bodyText) {
  // The body is parsed with the default limits; one that fails to parse is still used as text.
  return messageInBody(status, bodyText, parseResponseBody(bodyText)).value_or("SSE " + std::to_string(status));
}

std::string nonJsonSuccessMessage(std::string_view path, std::string_view bodyText) {
  if (looksLikeHtml(trim(bodyText))) {
    return "API senza JSON (HTML). L'app desktop deve avere come indirizzo del servizio quello del servizio "
           "ospitato: controlla l'impostazione dell'indirizzo API.";
  }
  return "API risposta non JSON su " + std::string(path) + ".";
}

std::optional<boost::json::value> parseResponseBody(std::string_view bodyText, const JsonLimits& limits) {
  // Blank text and malformed JSON both end in none, so a caller that must tell them apart has to
  // look at the text itself.
  if (trim(bodyText).empty()) return std::nullopt;
  auto parsed = parseAnswerJson(bodyText, limits);
  if (auto* value = std::get_if<boost::json::value>(&parsed)) return std::move(*value);
  return std::nullopt;
}

}  // namespace lumaro::protocol
