/*
 * Decides whether a picture may be decoded, what size it shrinks to and whether the result is
 * small enough to store.
 */
#include "core/workspace/image_compression.h"

#include <algorithm>
#include <cmath>

namespace lumaro::workspace {

bool isImageMediaType(std::string_view mediaType) { return mediaType.starts_with("image/"); }

PixelSize compressedImageSize(PixelSize source) {
  const auto longest = std::max(source.width, source.height);
  if (source.width <= 0 || source.height <= 0 || longest <= MAX_DIMENSION) return source;
  const double scale = static_cast<double>(MAX_DIMENSION) / static_cast<double>(longest);
  const auto side = [scale](std::int64_t length) {
    // 1024×512 has scale 0.25 and gives 256×128; 5000×1 would round to height 0, hence the floor
    // of 1.
    return std::max<std::int64_t>(1, std::llround(static_cast<double>(length) * scale));
  };
  return {side(source.width), side(source.height)};
}

bool isDecodableSize(PixelSize source) {
  // Dividing the limit avoids the overflow that width × height could cause.
  return source.width > 0 && source.height > 0 && source.width <= MAX_SOURCE_PIXELS / source.height;
}

std::int64_t estimatedBytes(std::size_t base64Length) {
  // Adding 3 rounds up: length 5 gives 18 / 4 = 4.
  return static_cast<std::int64_t>((base64Length * 3 + 3) / 4);
}

bool exceedsMaxBytes(std::int64_t bytes) { return bytes > MAX_BYTES; }

}  // namespace lumaro::workspace
