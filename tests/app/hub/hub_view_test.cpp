// The whole Hub screen, shown in a window over a stand-in account: the
// empty messages, the header's controls and their requests, entering a store
// from its marker, the screen while a store is open, and pictures of the
// layout at a desktop and a phone width for a person to look at.
#include <gtest/gtest.h>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include "app/hub/hub_map.h"
#include "core/protocol/account_rules.h"
#include "tests/app/hub/fake_account.h"
#include "tests/app/hub/quick_harness.h"
#include "tests/app/support/wait_until.h"

namespace lumaro::testing {
namespace {

// These must match the screen's wording exactly. The table below also uses them to say which of
// the two is expected.
constexpr char OWNER_EMPTY[] = "Nessun negozio ancora. Contatta Lumaro per aggiungerne uno.";
constexpr char MEMBER_EMPTY[] = "Nessun negozio assegnato. Contatta il proprietario.";

class HubViewTest : public ::testing::Test {
 protected:
  // Declared before harness, so the window and its scene go first and never outlive the account
  // they point to.
  FakeAccount account;
  std::unique_ptr<QuickHarness> harness;

  // Set the account's fields before calling this: the view reads them as it is built, and a later
  // plain write needs its signal emitted to be noticed.
  void show(QSize size = {1280, 800}) {
    harness = std::make_unique<QuickHarness>(
        "HubView { objectName: \"hub\"; anchors.fill: parent; account: window.account; reducedMotion: true }",
        size, QVariantMap{{"account", QVariant::fromValue(static_cast<lumaro::app::account::AccountView*>(&account))}},
        "required property AccountView account");
    ASSERT_TRUE(waitUntil([&] { return map()->loaded() && !map()->moving(); }));
  }
  app::hub::HubMap* map() const { return harness->item<app::hub::HubMap>("hubMap"); }
  QQuickItem* hub() const { return harness->item("hub"); }
  // Throws when the name is missing or ambiguous, so a test ends with the name and the count in
  // its message instead of clicking a wrong or null item.
  QQuickItem* only(const QString& name) const {
    const auto found = harness->named(name);
    if (found.size() != 1)
      throw std::runtime_error(name.toStdString() + " found " + std::to_string(found.size()) + " times");
    return found.front();
  }

  void screenshot(const QString& name) {
    // Several short rounds, so that items which change in reaction to the first frame are drawn
    // too.
    for (int frame = 0; frame < 3; ++frame) {
      harness->window()->update();
      spinFor(std::chrono::milliseconds(30));
    }
    const auto image = harness->window()->grabWindow();
    QDir().mkpath(HUB_SCREENSHOT_DIR);
    // Fails only if the file cannot be written; the picture itself is not compared with anything.
    ASSERT_TRUE(image.save(QString(HUB_SCREENSHOT_DIR) + "/" + name + ".png"));
  }
};

// ---- empty messages --------------------------------------------------------------------------

struct EmptyCase {
  const char* name;
  bool owner;
  std::vector<protocol::StoreSummary> stores;
  QString message;  // empty: none shown
};

// Combines the view fixture with a table row, so each row gets its own account and window.
class HubEmptyMessageTest : public HubViewTest, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(HubEmptyMessageTest, ShowsTheMessageForWhoIsSignedInWhenNoStoreIsVisible) {
  const auto& c = GetParam();
  account.signedIn->accountRole = c.owner ? "owner" : "member";
  account.storeList = c.stores;
  show();
  const auto texts = harness->texts();
  // Both texts are checked in every row: the expected one must be present and the other absent.
  // With an empty message neither may appear.
  EXPECT_EQ(texts.contains(OWNER_EMPTY), c.message == OWNER_EMPTY);
  EXPECT_EQ(texts.contains(MEMBER_EMPTY), c.message == MEMBER_EMPTY);
}

// What counts is whether a store is visible to the user, not whether the list is empty. The same
// inactive store therefore gives a member the message and an owner none.
INSTANTIATE_TEST_SUITE_P(
    Accounts, HubEmptyMessageTest,
    ::testing::Values(
        EmptyCase{"owner_without_stores", true, {}, OWNER_EMPTY},
        EmptyCase{"member_without_stores", false, {}, MEMBER_EMPTY},
        EmptyCase{"member_with_only_inactive_stores",
                  false,
                  {storeAt("a", "Chiuso", 45.0, 9.0, false)},
                  MEMBER_EMPTY},
        EmptyCase{"owner_with_an_inactive_store", true, {storeAt("a", "Chiuso", 45.0, 9.0, false)}, ""},
        EmptyCase{"member_with_an_active_store", false, {storeAt("a", "Aperto", 45.0, 9.0)}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HubViewTest, ShowsNothingWithoutAUser) {
  // The store list is filled all the same, so the missing user is the only reason for the screen
  // to stay hidden.
  account.signedIn.reset();
  account.storeList = {storeAt("a", "Aperto", 45.0, 9.0)};
  show();
  EXPECT_FALSE(hub()->isVisible());
  EXPECT_TRUE(harness->named("My Account").isEmpty());
  protocol::UserProfile company;
  company.id = "u2";
  // A name of blanks counts as missing, and the greeting falls back to the company's name.
  company.name = "  ";
  company.companyName = "Bottega Srl";
  account.signedIn = company;
  // signedIn has no setter that replaces the whole user, so the signal is emitted by hand.
  emit account.userChanged();
  EXPECT_TRUE(hub()->isVisible());
  EXPECT_TRUE(harness->texts().contains("Hi Bottega Srl,"));
}

// ---- header ------------------------------------------------------------------------------------

TEST_F(HubViewTest, TheVersionPillAndThePictureAskForTheirSettingsTabsOnceSomethingAnswers) {
  show();
  // hub() is a plain QQuickItem, which has no such member to point to, so the signal is named as
  // text and resolved at run time.
  QSignalSpy requests(hub(), SIGNAL(openSettingsRequested(QString)));
  auto* pill = only("Apri novità app");
  EXPECT_EQ(pill->property("text").toString(), "V 1.5.0");
  // Nothing answers yet: shown, but not offered.
  for (auto* control : {pill, only("My Account")}) {
    EXPECT_FALSE(control->isEnabled());
    // Clicked although disabled, to show that the click is swallowed and not merely that the
    // control looks inactive.
    harness->click(control);
  }
  EXPECT_EQ(requests.size(), 0);

  hub()->setProperty("settingsAvailable", true);
  harness->click(pill);
  harness->click(only("My Account"));
  ASSERT_EQ(requests.size(), 2);
  // The arguments name the settings tab to open, and whoever answers the signal has to know these
  // exact words.
  EXPECT_EQ(requests[0][0].toString(), "aggiornamenti");
  EXPECT_EQ(requests[1][0].toString(), "account");
}

// ---- entering a store ------------------------------------------------------------------------

TEST_F(HubViewTest, ClickingAnActiveStoresPinEntersItAndAnInactiveOneDoesNothing) {
  // The user is an owner, so the inactive store has a pin too. A member would not see it, and
  // there would be nothing to click.
  account.storeList = {storeAt("a", "Torino", 45.07, 7.69), storeAt("b", "Bari", 41.12, 16.87, false)};
  show();
  harness->click(only("Apri Bari"));
  EXPECT_TRUE(account.entered.isEmpty());
  harness->click(only("Apri Torino"));
  EXPECT_EQ(account.entered, QStringList{"a"});
}

TEST_F(HubViewTest, WhileAStoreIsOpenTheHubTakesNoInputAndIsHiddenFromAssistiveTechnology) {
  account.storeList = {storeAt("a", "Torino", 45.07, 7.69)};
  show();
  // Fetched while the Hub is still active, because the lookup by name no longer finds it once a
  // store is open. The pointer stays usable for the click further down.
  auto* pin = only("Apri Torino");
  // Closer in than the fit, which is already as far out as the panning box
  // allows; about the pin, so that it stays where it can be clicked.
  const auto atPin = pin->mapToScene({pin->width() / 2, pin->height()});
  QWheelEvent wheel(atPin, atPin, {}, {0, 240}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(harness->window(), &wheel);
  // Remembered after zooming in and before the store opens, as the step back is measured from
  // here.
  const auto zoom = map()->zoom();
  account.openStore("a");
  // Checked before the zoom-out has finished: input has to stop as soon as the store opens, not
  // when the animation ends.
  EXPECT_FALSE(hub()->isEnabled());
  EXPECT_TRUE(harness->named("Apri Torino").isEmpty());
  EXPECT_TRUE(harness->named("My Account").isEmpty());
  ASSERT_TRUE(waitUntil([&] { return !map()->moving(); }, std::chrono::seconds(3)));
  // The step back is 0.45 levels, so a zoom of 6.5 would come to rest at 6.05. It happens even
  // with reduced motion.
  EXPECT_NEAR(map()->zoom(), zoom - 0.45, 1e-6);

  // The pin must still be inside the window after the step back. Otherwise the click would miss it
  // and the empty list below would prove nothing.
  ASSERT_TRUE(
      harness->window()->contentItem()->contains(pin->mapToScene({pin->width() / 2, pin->height() / 2})));
  harness->click(pin);
  EXPECT_EQ(account.entered, QStringList{});
  EXPECT_TRUE(harness->texts().contains("1"));  // the figures at full value at once
}

TEST_F(HubViewTest, ThePointerOverAClusterShowsItsCardWhoseRowsEnterOrOpenSettings) {
  // The two stores are only 0.01° and 0.02° apart, so they share one marker at the fitted zoom.
  account.storeList = {storeAt("a", "Duomo", 45.46, 9.19), storeAt("b", "Navigli", 45.45, 9.17, false)};
  show();
  QSignalSpy edits(hub(), SIGNAL(editStoreRequested(QString)));
  auto* cluster = only("2 negozi");
  // A real pointer move over the marker, not a call to hoverMarker, so the delegate's own hover
  // handling is covered as well.
  QTest::mouseMove(harness->window(), cluster->mapToScene({20, 20}).toPoint());
  ASSERT_TRUE(waitUntil([&] { return harness->named("Via Navigli 1").size() == 1; }));
  EXPECT_TRUE(harness->named("Impostazioni Navigli").isEmpty());  // no settings window answers yet
  hub()->setProperty("settingsAvailable", true);
  // The card is already open, so its rows have to pick up the change while they are showing.
  ASSERT_TRUE(waitUntil([&] { return harness->named("Impostazioni Navigli").size() == 1; }));
  // The inactive store's address is there but cannot be chosen.
  harness->click(only("Via Navigli 1"));
  EXPECT_TRUE(account.entered.isEmpty());
  // Settings stay reachable for a store that cannot be entered: the click yields an edit request
  // for "b" and no entry.
  harness->click(only("Impostazioni Navigli"));
  ASSERT_EQ(edits.size(), 1);
  EXPECT_EQ(edits[0][0].toString(), "b");
  harness->click(only("Via Duomo 1"));
  EXPECT_EQ(account.entered, QStringList{"a"});
}

// ---- layout ------------------------------------------------------------------------------------

class HubScreenshotTest : public HubViewTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(HubScreenshotTest, DrawsTheWholeHub) {
  account.storeList = {storeAt("a", "Duomo", 45.46, 9.19, true, 320, 1800),
                    storeAt("b", "Navigli", 45.45, 9.17, true, 210, 900),
                    storeAt("c", "Roma Prati", 41.91, 12.46, true, 400, 2100),
                    storeAt("d", "Bari", 41.12, 16.87, false)};
  // A starting date and a larger count, so the pictures show the panel with a longer period than
  // the one-day default.
  account.figures = {240, "2026-09-01T08:00:00Z"};
  show(GetParam());
  // Roma stands alone while the two Milano stores share a marker, so the pictures contain both
  // kinds.
  EXPECT_EQ(harness->named("Apri Roma Prati").size(), 1);
  EXPECT_EQ(harness->named("2 negozi").size(), 1);
  // The narrow layout keeps the rows' sub-captions.
  EXPECT_TRUE(harness->texts().contains("vs canone · 10–15€/h"));
  // The size is part of the name, for example hub-1280x800, so the runs do not overwrite each
  // other's pictures.
  screenshot(QString("hub-%1x%2").arg(GetParam().width()).arg(GetParam().height()));
  map()->hoverMarker("a+b", true);
  screenshot(QString("hub-%1x%2-card").arg(GetParam().width()).arg(GetParam().height()));
  // Closer in, the provinces show.
  const QPointF milano = map()->mapToScene({map()->width() * 0.2, map()->height() * 0.25});
  QWheelEvent wheel(milano, milano, {}, {0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  while (map()->zoom() < 7) QCoreApplication::sendEvent(harness->window(), &wheel);
  // Each wheel event adds half a level, so the loop ends at 7 or less than half a level above it.
  screenshot(QString("hub-%1x%2-provinces").arg(GetParam().width()).arg(GetParam().height()));
}

// The card grows with its widest address, up to min(360 px, 70 % of the
// window), before a text wraps, and then wraps between words.
TEST_P(HubScreenshotTest, TheCardGrowsBeforeItsAddressesWrap) {
  auto near = storeAt("a", "Duomo", 45.46, 9.19);
  // One address that fits on a line and one that is too long even for the widest card, so a single
  // card shows both growing and wrapping.
  near.address = "Via dell'Indipendenza 8";
  auto far = storeAt("b", "Navigli", 45.45, 9.17);
  far.address = "Piazza della Repubblica Italiana angolo Via Filippo Turati 12";
  account.storeList = {near, far};
  show(GetParam());
  map()->hoverMarker("a+b", true);
  ASSERT_TRUE(waitUntil([&] { return harness->named("Via dell'Indipendenza 8").size() == 1; }));
  screenshot(QString("hub-%1x%2-long-address").arg(GetParam().width()).arg(GetParam().height()));

  // Returns -1 when no visible item has the text. That fails both checks below, so a missing
  // address cannot pass as one that fits or wraps.
  const auto lines = [&](const QString& text) {
    for (auto* item : harness->allItems()) {
      if (item->isVisible() && item->property("text").toString() == text) return item->property("lineCount").toInt();
    }
    return -1;
  };
  EXPECT_EQ(lines("Via dell'Indipendenza 8"), 1);
  EXPECT_GT(lines(QString::fromStdString(*far.address)), 1);
  // At both tested widths the 360 pixel limit applies: 0.7 × 1280 = 896 and 0.7 × 700 = 490. The
  // share of the window would take over below about 514 pixels.
  const double widest = std::min(360.0, 0.7 * GetParam().width());
  // The long address must push the card to its full width before wrapping; a card that wrapped
  // early would be narrower than this.
  EXPECT_NEAR(map()->property("cardSize").toSizeF().width(), widest, 0.5);
}

// One width for the desktop layout and one for the narrow layout. Both screenshot tests run at
// each size.
INSTANTIATE_TEST_SUITE_P(Sizes, HubScreenshotTest, ::testing::Values(QSize(1280, 800), QSize(700, 800)),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, hence the plain x between the numbers.
                           return std::to_string(info.param.width()) + "x" +
                                  std::to_string(info.param.height());
                         });

}  // namespace
}  // namespace lumaro::testing
