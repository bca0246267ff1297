// Standard Base64 (RFC 4648 with padding), as the program sends file contents.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumaro::server {

// None when the text is not Base64; line breaks are ignored.
std::optional<std::string> decodeBase64(std::string_view text);

// The decoded size of a Base64 text of `length` characters, at most.
inline std::size_t base64DecodedBound(std::size_t length) { return length / 4 * 3 + 3; }

}  // namespace lumaro::server
