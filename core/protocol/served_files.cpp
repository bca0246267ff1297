/*
 * Maps a request path to a built-in file and derives the response headers from that file's
 * extension. The caller resolves the path first and asks for headers with the result, since a
 * route such as "/login" has no extension to go by.
 */
#include "core/protocol/served_files.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace lumaro::protocol {
namespace {

struct ExtensionType {
  std::string_view extension;
  std::string_view contentType;
};

// Extensions are compared in lower case and without the dot, so entries must be written that way.
// The array size must equal the number of entries: a spare one would have an empty extension and
// match files that have none.
constexpr std::array<ExtensionType, 19> CONTENT_TYPES{{
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"qml", "text/x-qml; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"example", "application/json"},
    {"txt", "text/plain; charset=utf-8"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"webp", "image/webp"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"wasm", "application/wasm"},
}};

std::string lowerExtension(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto fileName = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = fileName.rfind('.');
  // Only the part after the last slash counts, so "/v1.2/readme" has no extension. A name that
  // starts with its only dot, like ".json", has none either, while "a.min.JS" gives "js".
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string extension(fileName.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

std::string resolveServedPath(std::string_view requestPath,
                              const std::function<bool(std::string_view)>& isBuiltin) {
  // Without "?" or "#" the search gives npos and the whole path is kept. "/login?x=1" becomes
  // "/login", which gets the entry document unless it is built in.
  auto path = requestPath.substr(0, requestPath.find_first_of("?#"));
  if (path.empty() || path == "/") return std::string(ENTRY_DOCUMENT_PATH);
  if (isBuiltin(path)) return std::string(path);
  return std::string(ENTRY_DOCUMENT_PATH);
}

std::string_view contentTypeForPath(std::string_view path) {
  const auto extension = lowerExtension(path);
  for (const auto& entry : CONTENT_TYPES) {
    if (entry.extension == extension) return entry.contentType;
  }
  return "application/octet-stream";
}

bool isHtmlContentType(std::string_view contentType) {
  // A prefix test, because the table's values carry a charset after the type.
  return contentType.starts_with("text/html");
}

HeaderList responseHeadersForPath(std::string_view path) {
  const auto contentType = contentTypeForPath(path);
  HeaderList headers{{"Content-Type", std::string(contentType)}};
  if (isHtmlContentType(contentType)) {
    headers.emplace_back("Content-Security-Policy", std::string(CONTENT_SECURITY_POLICY));
  }
  return headers;
}

}  // namespace lumaro::protocol
