// The user's picture: the bytes of data URLs as the account gives them, and
// a generated SVG avatar shown without any network.
#include "app/hub/hub_picture.h"

#include <gtest/gtest.h>

#include "core/protocol/account_rules.h"
#include "tests/app/hub/quick_harness.h"
#include "tests/app/support/wait_until.h"

namespace lumaro::testing {
namespace {

// Empty bytes mean the URL is not a data URL that can be read.
struct DataUrlCase {
  const char* name;
  QString url;
  QByteArray bytes;
};

class DataUrlTest : public ::testing::TestWithParam<DataUrlCase> {};

TEST_P(DataUrlTest, ReadsThePayload) {
  EXPECT_EQ(app::hub::dataUrlBytes(GetParam().url), GetParam().bytes);
}

// The payload is either percent-encoded, where %3C becomes "<", or base64 when the header says so.
// The scheme is matched without regard to case. A missing comma leaves no payload to read, and an
// ordinary web address yields nothing rather than being fetched.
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

TEST(HubPictureTest, TheGeneratedAvatarIsShownRoundFromItsDataUrl) {
  const auto avatar = QString::fromStdString(protocol::generateAbstractAvatar("guest"));
  // The 40 by 40 picture sits in the corner of a 60 by 60 window, which leaves a strip of plain
  // background to compare with.
  QuickHarness harness("HubPicture { objectName: \"picture\"; width: 40; height: 40; source: window.source }",
                       QSize(60, 60), {{"source", avatar}}, "required property string source");
  auto* picture = harness.item<app::hub::HubPicture>("picture");
  // Ready without any waiting: the image comes from the URL itself.
  ASSERT_TRUE(picture->ready());
  // Asks for a repaint and runs the event loop briefly before grabbing, so a change of source has
  // time to be drawn.
  const auto frame = [&] {
    harness.window()->update();
    spinFor(std::chrono::milliseconds(50));
    return harness.window()->grabWindow();
  };
  const auto shown = frame();
  const QColor background = shown.pixelColor(55, 55);  // outside the picture
  EXPECT_NE(shown.pixelColor(20, 20), background);
  // The circle has its centre at 20, 20 and a radius of 20. Pixel 1, 1 lies about 27 away and is
  // therefore outside it.
  EXPECT_EQ(shown.pixelColor(1, 1), background);  // round: the corner stays clear
  // An unreadable source must also remove the old picture; the centre going back to background
  // proves it.
  picture->setSource("not a picture");
  EXPECT_FALSE(picture->ready());
  EXPECT_EQ(frame().pixelColor(20, 20), background);
}

}  // namespace
}  // namespace lumaro::testing
