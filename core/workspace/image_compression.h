// The shrinking of a picture before it is stored: its size, the JPEG quality,
// the size limit and the texts of each refusal. The decoding and encoding
// are the program's; these are the rules they follow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lumaro::workspace {

inline constexpr std::int64_t MAX_DIMENSION = 256;  // longest side after resizing
inline constexpr int JPEG_QUALITY = 80;             // of 100
inline constexpr std::int64_t MAX_BYTES = std::int64_t{400} * 1024;
// A picture declaring more pixels than this is refused before it is decoded.
inline constexpr std::int64_t MAX_SOURCE_PIXELS = 200'000'000;

inline constexpr std::string_view IMAGE_NOT_AN_IMAGE = "Seleziona un file immagine valido";
inline constexpr std::string_view IMAGE_UNREADABLE = "Impossibile leggere il file";
inline constexpr std::string_view IMAGE_INVALID = "Immagine non valida";
inline constexpr std::string_view IMAGE_NO_CANVAS = "Canvas non supportato";
inline constexpr std::string_view IMAGE_TOO_LARGE = "Immagine troppo grande dopo la compressione";

// True when the media type starts with "image/".
bool isImageMediaType(std::string_view mediaType);

struct PixelSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// Scaled by min(1, 256 / longest side), each side rounded and at least 1:
// never enlarged. A size without pixels stays as it is.
PixelSize compressedImageSize(PixelSize source);

// True when a picture of that size may be decoded (sides above 0, at most MAX_SOURCE_PIXELS).
bool isDecodableSize(PixelSize source);

// ceil(base64 length × 3 / 4): the bytes a data URL's payload carries.
std::int64_t estimatedBytes(std::size_t base64Length);
// Above MAX_BYTES the picture is refused.
bool exceedsMaxBytes(std::int64_t bytes);

}  // namespace lumaro::workspace
