/*
 * Checks the PNG encoder on its own and then through the design preview route. Two helpers take a
 * PNG apart by hand: one reads the big-endian numbers in its header, the other walks chunks and
 * stored blocks back to the raw rows. Both tests use them, so they depend on the encoder leaving
 * its data uncompressed and unfiltered.
 */
#include <gtest/gtest.h>

#include <set>

#include "server/design_preview.h"
#include "server/png_image.h"
#include "service_harness.h"

namespace lumaro::server {
namespace {
using namespace lumaro::server::testing;

// Needs four readable bytes from the given offset. The cast to an unsigned byte matters where char
// is signed, as a byte such as 0x89 would otherwise be sign-extended and overwrite the higher
// bits.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// The palette indices of a PNG written by encodePng (stored deflate blocks, no filters).
std::vector<std::uint8_t> storedPixels(const std::string& png) {
  std::string idat;
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const auto length = bigEndian(png, at);
    if (png.compare(at + 4, 4, "IDAT") == 0) idat += png.substr(at + 8, length);
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence 12 bytes besides
    // the data.
    at += 12 + length;
  }
  std::string raw;
  // Skips the 2-byte zlib header. A stored block has one header byte, its little-endian size and
  // that size inverted, 5 bytes in all. The 4-byte checksum at the end is too short for another
  // block, which ends the loop.
  for (std::size_t at = 2; at + 5 <= idat.size();) {
    const auto size = static_cast<std::uint8_t>(idat[at + 1]) | static_cast<std::uint8_t>(idat[at + 2]) << 8;
    raw += idat.substr(at + 5, size);
    at += 5 + size;
  }
  return {raw.begin(), raw.end()};
}

TEST(PngImage, WritesAPaletteImageWithItsRowsAndChecksums) {
  IndexedImage image(300, 250, {{255, 255, 255}, {0, 0, 0}});  // rows span two stored blocks
  // Covers x from -5 to 14 and y from 10 to 12, so (14, 12) is the last painted pixel, and (15,
  // 12) and (0, 13) lie just outside.
  image.fill(-5, 10, 20, 3, 1);                                 // clipped at the left edge
  const auto png = encodePng(image);
  ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(bigEndian(png, 16), 300u);
  EXPECT_EQ(bigEndian(png, 20), 250u);
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(bigEndian(png, 29), 0x2CB38AC1u) << "IHDR CRC";  // CRC-32 of this header, computed with zlib
  EXPECT_TRUE(png.ends_with(std::string("IEND\xAE\x42\x60\x82", 8)));
  const auto pixels = storedPixels(png);
  ASSERT_EQ(pixels.size(), 301u * 250u);
  // Each row is 301 bytes, one filter byte and 300 pixels, so the extra 1 steps over the filter
  // byte.
  const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * 301 + 1 + x]; };
  EXPECT_EQ(at(0, 10), 1);
  EXPECT_EQ(at(14, 12), 1);
  EXPECT_EQ(at(15, 12), 0);
  EXPECT_EQ(at(0, 13), 0);
}

TEST(DesignPreviews, ServedAtTheTagTypesSize) {
  TempDir dir;
  RunningService service(dir.path());
  Client owner(service.port());
  signInDemoOwner(service, owner);
  const auto path = "/stores/" + storeIdIn(owner, "Milano") + "/design-templates/";
  const std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>> designs{
      {"design-35-product", 384, 184}, {"design-35-promo", 384, 184}, {"design-29-product", 296, 128},
      {"design-29-factory", 296, 128}};
  std::set<std::string> distinct;
  for (const auto& [id, width, height] : designs) {
    const auto answer = owner.send(http::verb::get, path + id + "/preview");
    ASSERT_EQ(answer.status, 200) << id;
    EXPECT_EQ(answer.headers.at("Content-Type"), "image/png");
    EXPECT_EQ(bigEndian(answer.text, 16), width) << id;
    EXPECT_EQ(bigEndian(answer.text, 20), height) << id;
    const auto pixels = storedPixels(answer.text);
    EXPECT_EQ(pixels.size(), (width + 1) * height) << id;
    EXPECT_NE(std::count(pixels.begin(), pixels.end(), 1), 0) << id;  // something is drawn in black
    distinct.insert(answer.text);
  }
  // The designs come in pairs of equal size, so distinct files mean that the drawings differ, not
  // just the dimensions.
  EXPECT_EQ(distinct.size(), designs.size());  // each layout looks different
  EXPECT_EQ(owner.send(http::verb::get, path + "no-such-design/preview").status, 404);
  Client stranger(service.port());
  EXPECT_EQ(stranger.send(http::verb::get, path + "design-35-product/preview").status, 401);
}

}  // namespace
}  // namespace lumaro::server
