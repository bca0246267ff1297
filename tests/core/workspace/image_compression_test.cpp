// The shrinking rules of a stored picture.
#include "core/workspace/image_compression.h"

#include <gtest/gtest.h>

namespace lumaro::workspace {
namespace {

TEST(CompressedImageSize, LongestSideTo256NeverEnlarged) {
  struct Case {
    PixelSize source;
    PixelSize scaled;
  };
  // Both sides are scaled by 256 over the longest: 1001 by 500 gives 127.87, rounded to 128.
  // 100000 by 10 would give 0.03, so a side is raised to at least 1, while an empty size stays
  // empty.
  const Case cases[] = {
      {{4000, 3000}, {256, 192}}, {{3000, 4000}, {192, 256}}, {{300, 300}, {256, 256}},
      {{100, 50}, {100, 50}},     {{256, 10}, {256, 10}},     {{257, 1}, {256, 1}},
      {{100000, 10}, {256, 1}},   {{1001, 500}, {256, 128}},  {{0, 0}, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compressedImageSize(c.source), c.scaled) << c.source.width << "x" << c.source.height;
  }
}

TEST(ImageLimits, MediaTypeSourceSizeAndBytes) {
  EXPECT_TRUE(isImageMediaType("image/jpeg"));
  EXPECT_TRUE(isImageMediaType("image/png"));
  EXPECT_FALSE(isImageMediaType("text/plain"));
  EXPECT_FALSE(isImageMediaType("application/x-zerosize"));
  EXPECT_FALSE(isImageMediaType(""));

  EXPECT_TRUE(isDecodableSize({4000, 3000}));
  EXPECT_TRUE(isDecodableSize({20000, 10000}));
  EXPECT_FALSE(isDecodableSize({100000, 100000}));
  EXPECT_FALSE(isDecodableSize({0, 10}));
  EXPECT_FALSE(isDecodableSize({10, -1}));

  EXPECT_EQ(estimatedBytes(0), 0);
  EXPECT_EQ(estimatedBytes(4), 3);
  EXPECT_EQ(estimatedBytes(5), 4);
  // The size is three quarters of the encoded length, rounded up: 546134 gives 409600.5, so
  // 409601, the first value above the limit of 409600.
  EXPECT_EQ(estimatedBytes(546134), 409601);
  EXPECT_FALSE(exceedsMaxBytes(409600));
  EXPECT_TRUE(exceedsMaxBytes(409601));
}

}  // namespace
}  // namespace lumaro::workspace
