/*
 * Checks that a byte string has the structure of a JPEG and returns its frame's size and component
 * count. readJpegHeader() hops from marker to marker by the declared lengths, and readFrame()
 * judges the one frame segment on the way. Nothing is decoded, and the first break in the
 * structure ends the walk with no result.
 */
#include "server/jpeg_header.h"

#include <cstdint>

namespace lumaro::server {
namespace {

constexpr unsigned char MARKER = 0xFF;
constexpr unsigned char SOI = 0xD8;
constexpr unsigned char EOI = 0xD9;
constexpr unsigned char SOS = 0xDA;
constexpr unsigned char TEM = 0x01;

// The cast matters where char is signed: 0xFF would otherwise turn negative and never equal
// MARKER. The index is not checked here, so callers test the size first.
unsigned byteAt(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }
// JPEG words are big-endian: 01 90 reads as 256 + 144 = 400.
unsigned wordAt(std::string_view bytes, std::size_t at) { return byteAt(bytes, at) << 8 | byteAt(bytes, at + 1); }

// Start of frame: C0–CF except DHT (C4), JPG (C8) and DAC (CC).
bool isFrameMarker(unsigned marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}
bool isRestartMarker(unsigned marker) { return marker >= 0xD0 && marker <= 0xD7; }

std::optional<JpegHeader> readFrame(std::string_view segment) {
  // precision, height, width, component count, then three bytes a component
  if (segment.size() < 6) return std::nullopt;
  const unsigned precision = byteAt(segment, 0);
  // The segment stores height before width, while JpegHeader takes width first, hence the swapped
  // offsets.
  JpegHeader header{wordAt(segment, 3), wordAt(segment, 1), byteAt(segment, 5)};
  const bool known = precision == 8 || precision == 12 || precision == 16;
  const bool components = header.components == 1 || header.components == 3 || header.components == 4;
  // A height of 0, which JPEG allows when a later segment supplies it, is refused too. The size
  // must fit exactly: three components need 6 + 9 = 15 bytes.
  if (!known || !components || header.width == 0 || header.height == 0 ||
      segment.size() != 6 + 3 * std::size_t{header.components}) {
    return std::nullopt;
  }
  return header;
}

}  // namespace

std::optional<JpegHeader> readJpegHeader(std::string_view bytes) {
  if (bytes.size() < 4 || byteAt(bytes, 0) != MARKER || byteAt(bytes, 1) != SOI) return std::nullopt;
  std::optional<JpegHeader> frame;
  std::size_t at = 2;
  while (at < bytes.size()) {
    if (byteAt(bytes, at) != MARKER) return std::nullopt;
    while (at < bytes.size() && byteAt(bytes, at) == MARKER) ++at;  // fill bytes
    if (at >= bytes.size()) return std::nullopt;
    const unsigned marker = byteAt(bytes, at++);
    // TEM stands alone, with no length after it.
    if (marker == TEM) continue;
    // These have no place between the segments ahead of a scan, and none of them is followed by a
    // length to skip by.
    if (marker == 0x00 || marker == SOI || marker == EOI || isRestartMarker(marker)) return std::nullopt;
    if (at + 2 > bytes.size()) return std::nullopt;
    const std::size_t length = wordAt(bytes, at);
    // The length counts its own two bytes, so less than 2 is impossible; a length of 17 leaves a
    // payload of 15.
    if (length < 2 || at + length > bytes.size()) return std::nullopt;
    const auto segment = bytes.substr(at + 2, length - 2);
    at += length;
    if (isFrameMarker(marker)) {
      if (frame) return std::nullopt;  // one frame a file (hierarchical JPEG is not for labels)
      frame = readFrame(segment);
      if (!frame) return std::nullopt;
    } else if (marker == SOS) {
      // The entropy-coded data follows; the file must end with its EOI.
      const auto end = bytes.rfind("\xFF\xD9");
      if (!frame || end == std::string_view::npos || end < at) return std::nullopt;
      return frame;
    }
  }
  return std::nullopt;
}

}  // namespace lumaro::server
