// The structure of a JPEG file, read before an upload is stored: a file that
// merely begins like a JPEG is not kept as an image.
#pragma once

#include <optional>
#include <string_view>

namespace lumaro::server {

struct JpegHeader {
  unsigned width = 0;
  unsigned height = 0;
  unsigned components = 0;  // 1 (grey), 3 (colour) or 4 (CMYK)
};

// The frame of a well-formed JPEG: SOI, then marker segments whose lengths
// stay inside the file, one frame header (SOF) with non-zero dimensions
// before the first scan (SOS), and an EOI after it. None otherwise.
std::optional<JpegHeader> readJpegHeader(std::string_view bytes);

}  // namespace lumaro::server
