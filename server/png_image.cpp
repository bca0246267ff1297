/*
 * Writes a palette image as a complete PNG in memory. encodePng builds each chunk's data as a
 * string, and chunk frames it with length, type and checksum; the pixel rows first go through
 * zlibStored, which wraps them as a zlib stream without compressing.
 */
#include "server/png_image.h"

#include <algorithm>

namespace lumaro::server {
namespace {

std::uint32_t crc32(const std::string& bytes, std::size_t from) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = from; i < bytes.size(); ++i) {
    crc ^= static_cast<std::uint8_t>(bytes[i]);
    // The mask 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
    // polynomial is applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void putBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void chunk(std::string& out, const char* type, const std::string& data) {
  putBigEndian(out, static_cast<std::uint32_t>(data.size()));
  // The checksum covers type and data but not the length, so it starts after the four length
  // bytes.
  const auto start = out.size();
  out += type;
  out += data;
  putBigEndian(out, crc32(out, start));
}

// A zlib stream of stored blocks.
std::string zlibStored(const std::string& raw) {
  // A stored block gives its length in 16 bits, so 65535 is the most it can hold: 70000 bytes
  // become blocks of 65535 and 4465.
  constexpr std::size_t BLOCK = 65535;
  std::string out{"\x78\x01", 2};
  std::size_t at = 0;
  // The body runs at least once, so empty input still gets the final block a stream needs.
  do {
    const auto size = std::min(BLOCK, raw.size() - at);
    out += static_cast<char>(at + size == raw.size() ? 1 : 0);
    out += static_cast<char>(size & 0xFF);
    out += static_cast<char>(size >> 8);
    // The length is followed by its complement, which decoders compare with it.
    out += static_cast<char>(~size & 0xFF);
    out += static_cast<char>((~size >> 8) & 0xFF);
    out.append(raw, at, size);
    at += size;
  } while (at < raw.size());
  std::uint32_t a = 1, b = 0;
  for (const char c : raw) {
    // Both sums stay below 65521, so each fits its half of the 32-bit Adler-32 checksum.
    a = (a + static_cast<std::uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  putBigEndian(out, (b << 16) | a);
  return out;
}

}  // namespace

void IndexedImage::fill(int x, int y, int w, int h, std::uint8_t colour) {
  // A rectangle starting left of the image loses that part of its width: x -3 with w 5 fills
  // columns 0 and 1.
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(width, x + w), y1 = std::min(height, y + h);
  for (int row = y0; row < y1; ++row) {
    std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(row) * width + x0, std::max(0, x1 - x0), colour);
  }
}

std::string encodePng(const IndexedImage& image) {
  std::string png{"\x89PNG\r\n\x1a\n", 8};
  std::string header;
  putBigEndian(header, static_cast<std::uint32_t>(image.width));
  putBigEndian(header, static_cast<std::uint32_t>(image.height));
  header += std::string{"\x08\x03\x00\x00\x00", 5};  // 8 bits, palette, deflate, no filter, no interlace
  chunk(png, "IHDR", header);
  std::string palette;
  for (const auto& colour : image.palette) palette.append(colour.begin(), colour.end());
  chunk(png, "PLTE", palette);
  std::string raw;
  raw.reserve(static_cast<std::size_t>(image.width + 1) * image.height);
  for (int row = 0; row < image.height; ++row) {
    // Each row starts with its own filter byte, hence width + 1 in the reservation above.
    raw += '\0';  // no filter
    const auto* line = image.pixels.data() + static_cast<std::size_t>(row) * image.width;
    raw.append(reinterpret_cast<const char*>(line), static_cast<std::size_t>(image.width));
  }
  chunk(png, "IDAT", zlibStored(raw));
  chunk(png, "IEND", {});
  return png;
}

}  // namespace lumaro::server
