// How the program's built-in files are served: which path answers a request,
// with which content type and headers.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumaro::protocol {

// The document that answers "/" and every path that is not a built-in file,
// so that the user interface's own routes (/login, /hub, /store/<id>) load it.
inline constexpr std::string_view ENTRY_DOCUMENT_PATH = "/index.qml";

inline constexpr std::string_view CONTENT_SECURITY_POLICY =
    "default-src 'self'; "
    "script-src 'self'; "
    "style-src 'self' 'unsafe-inline'; "
    "img-src 'self' asset: http://asset.localhost https: data: blob:; "
    "font-src 'self' data:; "
    "connect-src 'self' ipc: http://ipc.localhost https: http://localhost:3000 http://localhost:5173; "
    "worker-src 'self' blob:; "
    "media-src 'self' blob:";

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The built-in path that answers a request for `requestPath`; `isBuiltin`
// tells whether a path is in the table. A query or fragment is ignored.
std::string resolveServedPath(std::string_view requestPath,
                              const std::function<bool(std::string_view)>& isBuiltin);

// Content type chosen by the file extension (application/octet-stream when unknown).
std::string_view contentTypeForPath(std::string_view path);

bool isHtmlContentType(std::string_view contentType);

// Content-Type, plus the content security policy on HTML documents.
HeaderList responseHeadersForPath(std::string_view path);

}  // namespace lumaro::protocol
