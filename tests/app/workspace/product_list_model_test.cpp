// The product list's rows over the demo store on the real lumaro-service:
// the search and the Ultimi cambi filter narrow them, a typed price and a
// second operator's changes update them in place (watched by Qt's model
// tester, and never with a reset: only a new search replaces the rows), and
// the selection follows the rules of the select-all box.
#include "app/workspace/product_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "app/workspace/workspace_controller.h"
#include "support/open_store.h"

namespace lumaro::app::workspace {
namespace {

using testing::awaitTask;
using testing::OpenStore;
using testing::Operator;
using testing::waitUntil;

class ProductListModelTest : public ::testing::Test {
 protected:
  ProductListModelTest() {
    list.setWorkspace(&controller);
    settle();
  }

  void settle() { ASSERT_TRUE(waitUntil([&] { return !list.filtering() && list.totalCount() > 0; })); }
  // A new search replaces the rows; the resets counted after it are the store's.
  void search(const char* text) {
    list.setSearchText(text);
    settle();
    resets.clear();
  }

  QString roleOf(int row, int role) const { return list.data(list.index(row), role).toString(); }
  int rowOf(const QString& name) const {
    for (int row = 0; row < list.count(); ++row) {
      if (roleOf(row, ProductListModel::NameRole) == name) return row;
    }
    return -1;
  }
  QString idOf(const QString& name) const { return roleOf(rowOf(name), ProductListModel::ProductIdRole); }

  testing::RunningService service;
  QNetworkAccessManager network;
  Operator owner{network, service.apiBase(), testing::DEMO_OWNER};
  Operator member{network, service.apiBase(), testing::DEMO_MEMBER};
  OpenStore mine{owner};
  OpenStore theirs{member};
  WorkspaceController controller{*mine};
  ProductListModel list;
  QAbstractItemModelTester tester{&list, QAbstractItemModelTester::FailureReportingMode::Fatal};
  QSignalSpy resets{&list, &QAbstractItemModel::modelReset};
};

TEST_F(ProductListModelTest, TheSearchNarrowsTheRowsAndTheHeaderCountsThem) {
  EXPECT_EQ(list.count(), 16);
  EXPECT_EQ(list.header(), "Nome prodotto (16)");
  EXPECT_EQ(list.emptyText(), "");
  struct Case {
    const char* search;
    int rows;
    const char* header;
    const char* empty;
  };
  const Case cases[] = {
      {"acqua", 2, "Nome prodotto (2/16)", ""},
      {" ACQUA ", 2, "Nome prodotto (2/16)", ""},
      {"esl-3041", 1, "Nome prodotto (1/16)", ""},  // the bound label's code
      {"dairy", 2, "Nome prodotto (2/16)", ""},     // the department, known by its id
      {"qwertyuiop", 0, "Nome prodotto (0/16)", "Nessun prodotto corrisponde alla ricerca"},
      {"", 16, "Nome prodotto (16)", ""},
  };
  for (const auto& c : cases) {
    search(c.search);
    EXPECT_EQ(list.count(), c.rows) << c.search;
    EXPECT_EQ(list.header(), c.header) << c.search;
    EXPECT_EQ(list.emptyText(), c.empty) << c.search;
  }
}

TEST_F(ProductListModelTest, ATypedPriceMarksItsRowInPlace) {
  const int row = rowOf("LATTE INTERO 1L");
  ASSERT_GE(row, 0);
  const QString id = idOf("LATTE INTERO 1L");
  EXPECT_EQ(roleOf(row, ProductListModel::PriceRole), "1,19");
  QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
  controller.priceQueue()->handleListPriceChange(id, "1,29 €", "1,19 €");
  ASSERT_TRUE(waitUntil([&] { return !list.filtering() && roleOf(row, ProductListModel::PriceRole) == "1,29"; }));
  EXPECT_EQ(rowOf("LATTE INTERO 1L"), row);
  EXPECT_EQ(list.data(list.index(row), ProductListModel::RowStateRole).value<ProductListModel::RowState>(),
            ProductListModel::RowState::Pending);
  EXPECT_TRUE(list.data(list.index(row), ProductListModel::PriceChangedRole).toBool());
  EXPECT_EQ(roleOf(row, ProductListModel::UltimoPrezzoRole), "€ 1,19");
  EXPECT_GE(changed.count(), 1);

  // A price the send would refuse stays as typed, marked.
  controller.priceQueue()->handleListPriceChange(id, "1,2x €", "1,19 €");
  ASSERT_TRUE(waitUntil([&] { return !list.filtering() && roleOf(row, ProductListModel::PriceRole) == "1,2x"; }));
  EXPECT_TRUE(list.data(list.index(row), ProductListModel::PriceInvalidRole).toBool());

  // Sent to the queue, the row turns read-only.
  controller.priceQueue()->handleListPriceChange(id, "1,29 €", "1,19 €");
  const auto sent = awaitTask(controller.sendListToQueue());
  EXPECT_TRUE(sent);
  ASSERT_TRUE(waitUntil([&] {
    return list.data(list.index(row), ProductListModel::RowStateRole).value<ProductListModel::RowState>() ==
           ProductListModel::RowState::Enqueued;
  }));
  EXPECT_EQ(resets.count(), 0);
}

TEST_F(ProductListModelTest, AnotherOperatorsChangesComeAsInsertionsRemovalsAndMoves) {
  search("acqua");
  ASSERT_EQ(list.count(), 2);
  QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);

  // A new matching product arrives.
  awaitTask(theirs->addProduct("water", {"ACQUA MINERALE 2L", "8009", "0,55 €", std::nullopt, std::nullopt,
                                         std::nullopt, {}}));
  ASSERT_TRUE(waitUntil([&] { return !list.filtering() && list.count() == 3; }));
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(list.header(), "Nome prodotto (3/17)");

  // One renamed out of the search leaves.
  const QString frizzante = idOf("ACQUA FRIZZANTE 1L");
  awaitTask(theirs->updateProduct("water", frizzante.toStdString(), {{"name", "SELTZ 1L"}}));
  ASSERT_TRUE(waitUntil([&] { return !list.filtering() && list.count() == 2; }));
  EXPECT_EQ(removed.count(), 1);

  // One moved to another department changes place without leaving.
  search("");
  const QString moved = idOf("ACQUA NATURALE 1,5L");
  const int before = rowOf("ACQUA NATURALE 1,5L");
  awaitTask(theirs->moveProductToReparto("water", moved.toStdString(), "bakery"));
  ASSERT_TRUE(waitUntil([&] { return !list.filtering() && rowOf("ACQUA NATURALE 1,5L") != before; }));
  EXPECT_EQ(roleOf(rowOf("ACQUA NATURALE 1,5L"), ProductListModel::RepartoIdRole), "bakery");
  EXPECT_EQ(list.count(), 17);
  EXPECT_EQ(resets.count(), 0);
}

TEST_F(ProductListModelTest, TheUltimiCambiFilterKeepsTheRowBeingTyped) {
  const QString latte = idOf("LATTE INTERO 1L");
  controller.priceQueue()->handleListPriceChange(latte, "1,29 €", "1,19 €");
  controller.ultimiCambi()->toggleUltimiCambiMode();
  controller.ultimiCambi()->refreshUltimiCambiFilter();  // the filter time moves on by the minute
  ASSERT_TRUE(waitUntil([&] { return !list.filtering() && list.count() < 16; }));
  EXPECT_GE(rowOf("LATTE INTERO 1L"), 0);
  EXPECT_NE(list.header().indexOf("/16)"), -1);
  resets.clear();  // the mode asked for other rows; what follows changes them in place

  // Typed back to the label's price while focused: the row stays until the field is left.
  list.setFocusedPriceProductId(latte);
  controller.priceQueue()->handleListPriceChange(latte, "1,19 €", "1,19 €");
  settle();
  EXPECT_GE(rowOf("LATTE INTERO 1L"), 0);
  list.setFocusedPriceProductId("");
  ASSERT_TRUE(waitUntil([&] { return !list.filtering() && rowOf("LATTE INTERO 1L") < 0; }));
  EXPECT_EQ(resets.count(), 0);

  // Assign mode shows every product.
  list.setAssignMode(true);
  ASSERT_TRUE(waitUntil([&] { return !list.filtering() && list.count() == 16; }));
}

TEST_F(ProductListModelTest, SelectAllActsOnTheVisibleRowsAndKeepsHiddenOnes) {
  EXPECT_EQ(list.selectAllState(), ProductListModel::SelectAll::Unchecked);
  search("acqua");
  list.toggleAllVisible();
  EXPECT_EQ(list.selectAllState(), ProductListModel::SelectAll::Checked);
  EXPECT_EQ(list.selectedCount(), 2);
  search("");
  EXPECT_EQ(list.selectAllState(), ProductListModel::SelectAll::Mixed);
  EXPECT_TRUE(list.data(list.index(rowOf("ACQUA FRIZZANTE 1L")), ProductListModel::SelectedRole).toBool());

  search("acqua");
  list.toggleAllVisible();  // all visible were selected: they are deselected
  EXPECT_EQ(list.selectedCount(), 0);

  list.toggleSelected(idOf("ACQUA FRIZZANTE 1L"));
  search("latte");
  list.toggleAllVisible();
  EXPECT_EQ(list.selectedCount(), 3);  // the two milk products and the hidden water

  // A product deleted elsewhere leaves the selection.
  const QString frizzante = list.selectedIds().back();
  awaitTask(theirs->deleteProducts({frizzante.toStdString()}));
  ASSERT_TRUE(waitUntil([&] { return list.selectedCount() == 2; }));

  search("qwertyuiop");
  EXPECT_EQ(list.selectAllState(), ProductListModel::SelectAll::Disabled);
}

}  // namespace
}  // namespace lumaro::app::workspace
