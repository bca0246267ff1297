// A small PNG writer: 8-bit palette images, stored (uncompressed) deflate
// blocks, so no compression library is needed for the few previews served.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lumaro::server {

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::array<std::uint8_t, 3>> palette;  // at most 256 colours
  std::vector<std::uint8_t> pixels;                  // width × height palette indices, row by row

  IndexedImage(int w, int h, std::vector<std::array<std::uint8_t, 3>> colours)
      : width(w), height(h), palette(std::move(colours)), pixels(static_cast<std::size_t>(w) * h, 0) {}
  // Fills the rectangle, clipped to the image.
  void fill(int x, int y, int w, int h, std::uint8_t colour);
};

std::string encodePng(const IndexedImage& image);

}  // namespace lumaro::server
