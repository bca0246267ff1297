// The user's picture: the bytes of data URLs as the account gives them, and
// a generated SVG avatar shown without any network.
#include "app/hub/hub_picture.h"

#include <gtest/gtest.h>

#include "tests/app/hub/quick_harness.h"
#include "tests/app/support/wait_until.h"

namespace lumaro::testing {
namespace {

struct DataUrlCase {
  const char* name;
  QString url;
  QByteArray bytes;
};

class DataUrlTest : public ::testing::TestWithParam<DataUrlCase> {};

TEST_P(DataUrlTest, ReadsThePayload) {
  EXPECT_EQ(hubview::dataUrlBytes(GetParam().url), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Urls, DataUrlTest,
                         ::testing::Values(DataUrlCase{"percent_encoded",
                                                       "data:image/svg+xml,%3Csvg%20a%3D%221%22%2F%3E",
                                                       "<svg a=\"1\"/>"},
                                           DataUrlCase{"base64", "data:image/png;base64,iVBORw0K",
                                                       QByteArray::fromBase64("iVBORw0K")},
                                           DataUrlCase{"upper_case_scheme", "DATA:text/plain,ok", "ok"},
                                           DataUrlCase{"without_comma", "data:image/png", ""},
                                           DataUrlCase{"an_address", "https://example.invalid/a.png", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HubPictureTest, AGeneratedAvatarIsShownFromItsDataUrl) {
  QuickHarness harness(
      "HubPicture { objectName: \"picture\"; width: 40; height: 40; source: window.source }", QSize(60, 60),
      {{"source",
        "data:image/svg+xml,%3Csvg%20xmlns%3D%22http%3A%2F%2Fwww.w3.org%2F2000%2Fsvg%22%20"
        "viewBox%3D%220%200%20100%20100%22%3E%3Crect%20width%3D%22100%22%20height%3D%22100%22%20"
        "fill%3D%22%230062FF%22%2F%3E%3C%2Fsvg%3E"}},
      "required property string source");
  auto* picture = harness.item<hubview::HubPicture>("picture");
  ASSERT_TRUE(picture->ready());
  ASSERT_TRUE(waitUntil([&] {
    harness.window()->update();
    return harness.window()->grabWindow().pixelColor(20, 20) == QColor("#0062FF");
  }));
  // Round: the corner stays clear.
  EXPECT_NE(harness.window()->grabWindow().pixelColor(1, 1), QColor("#0062FF"));
  picture->setSource("not a picture");
  EXPECT_FALSE(picture->ready());
}

}  // namespace
}  // namespace lumaro::testing
