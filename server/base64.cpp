/*
 * Decodes Base64 with libsodium into a buffer of the largest possible size, then cuts it to the
 * real length.
 */
#include "server/base64.h"

#include <sodium.h>

namespace lumaro::server {

std::optional<std::string> decodeBase64(std::string_view text) {
  std::string bytes(base64DecodedBound(text.size()), '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium returns success even when it stops at a foreign character, so
  // end must have reached the end of the text.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                        "\r\n", &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

}  // namespace lumaro::server
