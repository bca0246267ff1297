// The Hub screen over an account: which stores it shows, the statistics it
// hands the panel and their count-up, and when entering a store is allowed.
#include "app/hub/hub_screen.h"

#include <gtest/gtest.h>

#include "tests/app/hub/fake_account.h"
#include "tests/app/support/wait_until.h"

namespace lumaro::testing {
namespace {

using hubview::HubScreen;

QStringList ids(const QVariantList& stores) {
  QStringList list;
  for (const auto& store : stores) list << store.toMap()["id"].toString();
  return list;
}

class HubScreenTest : public ::testing::Test {
 protected:
  FakeAccount account;
  HubScreen screen;

  void SetUp() override {
    account.stores = {storeAt("a", "Centro", 45.46, 9.19, true, 120, 800),
                      storeAt("b", "Chiuso", 41.9, 12.5, false, 30, 200),
                      storeAt("c", "Mare", 40.85, 14.27, true, 7.6, 0)};
  }
  void attach(bool reducedMotion = true) {
    screen.setReducedMotion(reducedMotion);
    screen.setAccount(&account);
  }
};

TEST_F(HubScreenTest, AnOwnerSeesEveryStoreAndAMemberOnlyTheActiveOnes) {
  attach();
  EXPECT_EQ(ids(screen.visibleStores()), (QStringList{"a", "b", "c"}));
  account.isOwner = false;
  emit account.userChanged();
  EXPECT_EQ(ids(screen.visibleStores()), (QStringList{"a", "c"}));
}

TEST_F(HubScreenTest, ThePanelAtFullRevealShowsTheAccountsFigures) {
  account.isOwner = false;
  attach(/*reducedMotion=*/true);
  const auto* stats = screen.stats();
  EXPECT_EQ(stats->reveal(), 1);
  EXPECT_EQ(stats->greeting(), "Hi Anna Rossi,");
  EXPECT_TRUE(stats->periodLabel().endsWith(" – oggi · 1 giorni")) << stats->periodLabel().toStdString();
  const auto figures = stats->figures();
  ASSERT_EQ(figures.size(), 3);
  // Two visible stores; 120 + 7.6 labels; 800 + 0 products.
  EXPECT_EQ(figures[0].toMap()["value"], "2");
  EXPECT_EQ(figures[0].toMap()["caption"], "Negozi");
  EXPECT_EQ(figures[1].toMap()["value"], "128");
  EXPECT_EQ(figures[2].toMap()["value"], "800");
  const auto rows = stats->rows();
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[0].toMap()["value"], "10");
  EXPECT_EQ(rows[0].toMap()["barPercent"].toDouble(), 100);  // 10 syncs in 1 day
  EXPECT_EQ(rows[1].toMap()["value"], "~80 sec");
  EXPECT_EQ(rows[1].toMap()["subCaption"], "20x più veloce di prima");
  EXPECT_EQ(rows[2].toMap()["value"], "4,2 hs");
  EXPECT_EQ(rows[3].toMap()["value"], "53€");
  EXPECT_EQ(rows[3].toMap()["icon"], "piggybank");
}

TEST_F(HubScreenTest, TheFiguresCountUpFromZeroAndAreFullAtOnceWhileAStoreIsOpen) {
  attach(/*reducedMotion=*/false);
  auto* stats = screen.stats();
  EXPECT_LT(stats->reveal(), 1);
  EXPECT_EQ(stats->figures()[0].toMap()["value"], "0");
  ASSERT_TRUE(waitUntil([&] { return stats->reveal() == 1; }, std::chrono::seconds(4)));
  EXPECT_EQ(stats->figures()[0].toMap()["value"], "3");

  account.openStore("a");
  EXPECT_EQ(stats->reveal(), 1);
  EXPECT_FALSE(screen.interactive());
  // Back from the store: counting up again.
  account.openStore("");
  EXPECT_EQ(stats->reveal(), 0);
  EXPECT_TRUE(screen.interactive());
}

struct EnterCase {
  const char* name;
  QString storeId;
  QString openStore;
  bool closing;
  bool enters;
};

class HubEnterTest : public HubScreenTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(HubEnterTest, EntersOnlyAnActiveStoreWhenNothingIsOpenOrClosing) {
  const auto& c = GetParam();
  account.storeSessionId = c.openStore;
  account.isStoreClosing = c.closing;
  attach();
  EXPECT_EQ(screen.enterStore(c.storeId), c.enters);
  EXPECT_EQ(account.entered, c.enters ? QStringList{c.storeId} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Rules, HubEnterTest,
                         ::testing::Values(EnterCase{"active", "a", "", false, true},
                                           EnterCase{"inactive", "b", "", false, false},
                                           EnterCase{"another_open", "c", "a", false, false},
                                           EnterCase{"closing", "c", "a", true, false},
                                           EnterCase{"unknown", "zz", "", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumaro::testing
