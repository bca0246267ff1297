// How transport failures read: the message of each ApiError, decided from the
// status, the path and what the service answered.
#pragma once

#include <boost/json/value.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/protocol/json_input.h"

namespace lumaro::protocol {

// Begins, ignoring case, with "<!DOCTYPE html", or with "<html" followed by
// white space or ">".
bool looksLikeHtml(std::string_view text);

// Why a request got no answer, as far as the client can tell.
enum class NetworkFailure {
  refused,        // nothing accepts connections at the service's address
  hostNotFound,   // the service's host name does not resolve
  timedOut,       // the service stopped answering within the time allowed
  closed,         // the connection ended before the answer was complete
  secureChannel,  // the secure connection could not be set up
  proxy,          // the proxy between the program and the service failed
  offline,        // the computer's network is not available
  other,
};

// No response at all: "Connessione API fallita (" + what went wrong + ")."
// and the advice to check the server's cross-origin settings.
std::string networkFailureMessage(NetworkFailure failure);

// A status outside 200–299: the body's `error`, else its `message` (non-blank
// strings), else the trimmed text cut to 200 characters (HTML pages get a
// fixed sentence), else "API {status}: {path}".
std::string errorStatusMessage(int status, std::string_view path, std::string_view bodyText,
                               const std::optional<boost::json::value>& parsedBody);

// A refused event stream: as errorStatusMessage, but "SSE {status}" when the
// body says nothing of its own.
std::string eventStreamErrorMessage(int status, std::string_view bodyText);

// A 2xx whose body is text but not JSON.
std::string nonJsonSuccessMessage(std::string_view path, std::string_view bodyText);

// "API {status}: {path}", the message of a failed binary download.
std::string statusPathMessage(int status, std::string_view path);

// Parses a response body (parseAnswerJson, within `limits`); blank text or
// text that is not JSON gives none.
std::optional<boost::json::value> parseResponseBody(std::string_view bodyText, const JsonLimits& limits = {});

}  // namespace lumaro::protocol
