/*
 * Finds a label design in a store snapshot and draws a rough picture of it as a PNG. previewSpec
 * gathers the size, colours and layout into a PreviewSpec, and renderDesignPreview turns that into
 * filled rectangles on an indexed image. Positions come from integer percentages of the width and
 * height, so the sketch follows the tag's size. The two functions share no state.
 */
#include "server/design_preview.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/store/design_templates.h"
#include "server/png_image.h"

namespace lumaro::server {
namespace {

// Indexes into the palette that renderDesignPreview passes to the image; both must keep the same
// order.
constexpr std::uint8_t WHITE = 0, BLACK = 1, RED = 2, YELLOW = 3;
constexpr int MAX_SIDE = 2048;  // a profile cannot ask for a huge picture
constexpr std::string_view SAMPLE_PRICE = "9,99";

// 3 × 5 glyphs, one row of three bits per entry, top first.
constexpr std::array<std::array<std::uint8_t, 5>, 11> GLYPHS{{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
    {0, 0, 0, 2, 4},  // ","
}};

// A set bit becomes a square of scale pixels. 4 >> column tests the left bit first, so a row of 6
// (binary 110) fills the left and middle columns. The text may hold only digits and commas: GLYPHS
// has no entry for anything else.
void drawText(IndexedImage& image, std::string_view text, int x, int y, int scale, std::uint8_t colour) {
  for (const char c : text) {
    const auto& glyph = GLYPHS[c == ',' ? 10 : static_cast<std::size_t>(c - '0')];
    for (int row = 0; row < 5; ++row) {
      for (int column = 0; column < 3; ++column) {
        if (glyph[static_cast<std::size_t>(row)] & (4 >> column)) {
          image.fill(x + column * scale, y + row * scale, scale, scale, colour);
        }
      }
    }
    x += 4 * scale;
  }
}

// A character takes three columns and a gap, and the last gap is dropped: "9,99" at scale 1 is 4 *
// 4 - 1 = 15 wide.
int textWidth(std::string_view text, int scale) { return static_cast<int>(text.size()) * 4 * scale - scale; }

}  // namespace

std::optional<PreviewSpec> previewSpec(const store::StoreSnapshot& snapshot, std::string_view designId) {
  if (!snapshot.designTemplates) return std::nullopt;
  for (const auto& entry : *snapshot.designTemplates) {
    const auto* design = entry.if_object();
    const auto* id = design ? design->if_contains("id") : nullptr;
    if (!id || !id->is_string() || id->get_string() != designId) continue;
    PreviewSpec spec;
    if (const auto* layout = design->if_contains("layoutKey"); layout && layout->is_string()) {
      spec.layoutKey = std::string(layout->get_string());
    }
    const auto* tagType = design->if_contains("tagType");
    const auto type = store::normalizeTagType(tagType && tagType->is_string() ? tagType->get_string() : "");
    // The first profile with the same normalised tag type wins; without one the spec keeps its
    // default size and colours.
    if (snapshot.deviceProfiles) {
      for (const auto& profile : *snapshot.deviceProfiles) {
        if (store::normalizeTagType(profile.tagType) != type) continue;
        spec.width = std::clamp(static_cast<int>(std::lround(profile.width)), 1, MAX_SIDE);
        spec.height = std::clamp(static_cast<int>(std::lround(profile.height)), 1, MAX_SIDE);
        spec.colorMode = profile.colorMode;
        break;
      }
    }
    return spec;
  }
  return std::nullopt;
}

std::string renderDesignPreview(const PreviewSpec& spec) {
  IndexedImage image(spec.width, spec.height, {{255, 255, 255}, {20, 20, 20}, {200, 30, 40}, {240, 200, 0}});
  const int w = spec.width, h = spec.height;
  const bool red = spec.colorMode.find('r') != std::string::npos;
  const bool yellow = spec.colorMode.find('y') != std::string::npos;
  const std::uint8_t accent = red ? RED : BLACK;
  const int margin = std::max(2, w / 24);
  const bool promo = spec.layoutKey == "price-promo";
  const bool compact = spec.layoutKey == "price-compact";

  // The product name as two lines of text bars; on a promo band when promo.
  int nameTop = margin;
  std::uint8_t nameColour = BLACK;
  if (promo) {
    // At height 184 the band is 40 pixels high and the second name bar ends at 9 + 22 + 9 = 40,
    // just inside it.
    image.fill(0, 0, w, h * 22 / 100, yellow ? YELLOW : accent);
    nameTop = h * 5 / 100;
    nameColour = yellow ? BLACK : WHITE;
  }
  const int nameLeft = compact ? w / 2 : margin;
  const int nameWidth = compact ? w / 2 - margin : w * 60 / 100;
  image.fill(nameLeft, nameTop, nameWidth, std::max(1, h * 8 / 100), nameColour);
  image.fill(nameLeft, nameTop + h * 12 / 100, nameWidth * 2 / 3, std::max(1, h * 5 / 100), nameColour);

  // The price in large digits: bottom right, or on the left for the compact layout.
  const int priceHeight = compact ? h * 60 / 100 : h * 45 / 100;
  const int maxWidth = compact ? w / 2 - 2 * margin : w * 60 / 100;
  // The largest whole scale that fits both ways: a 384 × 184 tag that is not compact gives min(82
  // / 5, 230 / 15) = 15. The outer max keeps the digits visible on tiny tags.
  const int scale = std::max(1, std::min(priceHeight / 5, maxWidth / std::max(1, textWidth(SAMPLE_PRICE, 1))));
  const int priceX = compact ? margin : w - margin - textWidth(SAMPLE_PRICE, scale);
  const int priceY = h - margin - 5 * scale;
  drawText(image, SAMPLE_PRICE, priceX, priceY, scale, promo ? accent : BLACK);

  // A barcode under the name of the product layout.
  if (spec.layoutKey == "price-product") {
    const int bar = std::max(1, w / 128);
    const int top = h * 62 / 100;
    // ++i runs before the step is chosen, so bars 3 pixels wide advance by 6, 6, then 9. The loop
    // stops short of the price.
    for (int i = 0, x = margin; i < 18 && x < priceX - bar; ++i, x += bar * (i % 3 == 0 ? 3 : 2)) {
      image.fill(x, top, bar, h - margin - top, BLACK);
    }
  }
  return encodePng(image);
}

}  // namespace lumaro::server
