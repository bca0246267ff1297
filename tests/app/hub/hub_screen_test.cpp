// The Hub screen over an account: which stores it shows, the statistics it
// hands the panel and their count-up, and when entering a store is allowed.
#include "app/hub/hub_screen.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "tests/app/hub/fake_account.h"
#include "tests/app/support/wait_until.h"

namespace lumaro::testing {
namespace {

// One cell of a list model, by its role's name.
QVariant cell(const QAbstractItemModel* model, int row, const QByteArray& role) {
  // The -1 matters: without it an unknown name would give 0, which is Qt::DisplayRole, and a
  // misspelt role could read some other value.
  return model->data(model->index(row, 0), model->roleNames().key(role, -1));
}

using app::hub::HubScreen;

// Keeps the stores' order, so the comparisons check the sequence as well as the selection.
QStringList ids(const app::hub::HubStores& stores) {
  QStringList list;
  for (const auto& store : stores.list) list << QString::fromStdString(store.id);
  return list;
}

class HubScreenTest : public ::testing::Test {
 protected:
  // Declared before screen, so it is destroyed after it: the screen holds a pointer to this
  // account.
  FakeAccount account;
  HubScreen screen;

  void SetUp() override {
    // "b" is inactive, so its figures show whether a total covers hidden stores. The fraction in
    // "c" exercises the rounding.
    account.storeList = {storeAt("a", "Centro", 45.46, 9.19, true, 120, 800),
                      storeAt("b", "Chiuso", 41.9, 12.5, false, 30, 200),
                      storeAt("c", "Mare", 40.85, 14.27, true, 7.6, 0)};
  }
  // Motion is set before the account, since attaching the account starts the count-up, which
  // depends on that setting.
  void attach(bool reducedMotion = true) {
    screen.setReducedMotion(reducedMotion);
    screen.setAccount(&account);
  }
};

TEST_F(HubScreenTest, AnOwnerSeesEveryStoreAndAMemberOnlyTheActiveOnes) {
  attach();
  EXPECT_EQ(ids(screen.visibleStores()), (QStringList{"a", "b", "c"}));
  // The screen is already attached, so the shorter list has to come from the account's signal.
  account.setRole("member");
  EXPECT_EQ(ids(screen.visibleStores()), (QStringList{"a", "c"}));
}

TEST_F(HubScreenTest, ThePanelAtFullRevealShowsTheAccountsFigures) {
  account.signedIn->accountRole = "member";
  attach(/*reducedMotion=*/true);
  auto* stats = screen.stats();
  EXPECT_EQ(stats->reveal(), 1);
  EXPECT_EQ(stats->greeting(), "Hi Anna Rossi,");
  // Only the end of the label is compared, as the part before it is a date. The account gives no
  // starting date, and the period then counts as one day.
  EXPECT_TRUE(stats->periodLabel().endsWith(" – oggi · 1 giorni")) << stats->periodLabel().toStdString();
  auto* figures = stats->figures();
  ASSERT_EQ(figures->rowCount(), 3);
  // Two visible stores; 120 + 7.6 labels; 800 + 0 products.
  EXPECT_EQ(cell(figures, 0, "value"), "2");
  EXPECT_EQ(cell(figures, 0, "caption"), "Negozi");
  // 127.6 is shown rounded as 128. Had the inactive store been counted, the labels would be 157.6
  // and the products 1000.
  EXPECT_EQ(cell(figures, 1, "value"), "128");
  EXPECT_EQ(cell(figures, 2, "value"), "800");
  auto* rows = stats->rows();
  ASSERT_EQ(rows->rowCount(), 4);
  EXPECT_EQ(cell(rows, 0, "value"), "10");
  EXPECT_EQ(cell(rows, 0, "barPercent").toDouble(), 100);  // 10 syncs in 1 day
  EXPECT_EQ(cell(rows, 1, "value"), "~80 sec");
  EXPECT_EQ(cell(rows, 1, "subCaption"), "20x più veloce di prima");
  EXPECT_EQ(cell(rows, 2, "value"), "4,2 hs");
  EXPECT_EQ(cell(rows, 3, "value"), "53€");
  EXPECT_EQ(cell(rows, 3, "icon"), "piggybank");
}

TEST_F(HubScreenTest, TheFiguresCountUpFromZeroAndAreFullAtOnceWhileAStoreIsOpen) {
  attach(/*reducedMotion=*/false);
  auto* stats = screen.stats();
  // Read before the event loop runs again, so the animation has had no time to advance.
  EXPECT_LT(stats->reveal(), 1);
  EXPECT_EQ(cell(stats->figures(), 0, "value"), "0");
  // The spies are created after attaching, so a reset caused by filling the model is not counted.
  // A reset while counting would make a view rebuild its delegates on every step.
  QSignalSpy resets(stats->figures(), &QAbstractItemModel::modelReset);
  QSignalSpy changes(stats->figures(), &QAbstractItemModel::dataChanged);
  ASSERT_TRUE(waitUntil([&] { return stats->reveal() == 1; }, std::chrono::seconds(4)));
  EXPECT_EQ(cell(stats->figures(), 0, "value"), "3");
  EXPECT_EQ(resets.size(), 0);  // counting up changes the figures in place
  EXPECT_GT(changes.size(), 0);

  account.openStore("a");
  EXPECT_EQ(stats->reveal(), 1);
  EXPECT_FALSE(screen.interactive());
  // Back from the store: counting up again.
  account.openStore("");
  // The restart is visible only because motion is on in this test.
  EXPECT_EQ(stats->reveal(), 0);
  EXPECT_TRUE(screen.interactive());
}

struct EnterCase {
  const char* name;
  QString storeId;
  // Empty when no store is open.
  QString openStore;
  bool closing;
  bool enters;
};

// Takes the account and screen from HubScreenTest and adds the row as a parameter, so both kinds
// of test share one setup.
class HubEnterTest : public HubScreenTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(HubEnterTest, EntersOnlyAnActiveStoreWhenNothingIsOpenOrClosing) {
  const auto& c = GetParam();
  // Plain writes are enough here because the screen is attached afterwards and reads them then.
  account.openStoreId = c.openStore;
  account.closing = c.closing;
  attach();
  EXPECT_EQ(screen.enterStore(c.storeId), c.enters);
  // The return value is not enough: a refused store must not reach the account either.
  EXPECT_EQ(account.entered, c.enters ? QStringList{c.storeId} : QStringList{});
}

// Store "c" is active, so its refusals come from the account's state and not from the store. The
// signed-in owner does see "b", which shows that being visible does not make a store enterable.
INSTANTIATE_TEST_SUITE_P(Rules, HubEnterTest,
                         ::testing::Values(EnterCase{"active", "a", "", false, true},
                                           EnterCase{"inactive", "b", "", false, false},
                                           EnterCase{"another_open", "c", "a", false, false},
                                           EnterCase{"closing", "c", "a", true, false},
                                           EnterCase{"unknown", "zz", "", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumaro::testing
