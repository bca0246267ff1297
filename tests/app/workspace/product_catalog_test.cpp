// The catalogue as an operator changes it, against the real lumaro-service:
// each change made through the workspace controller of one program is
// checked in a second operator's program, which sees it through the service.
#include "app/workspace/workspace_controller.h"

#include <QSignalSpy>
#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "app/service/store_api.h"
#include "support/open_store.h"
#include "support/snapshot_finders.h"

namespace lumaro::app::workspace {
namespace {

using testing::awaitTask;
using testing::OpenStore;
using testing::Operator;
using testing::tagWithCode;
using testing::waitUntil;
using Action = ProductCatalog::Action;

// Walks the departments in the order of `entries()` and returns the first product whose name
// matches exactly, or null when none does. Products without a name are skipped. The pointer leads
// into the snapshot's own lists, so use it only while that snapshot is alive; callers copy out
// what they need to keep.
const lumaro::store::Product* productNamed(const lumaro::store::StoreSnapshot& snapshot, std::string_view name) {
  for (const auto& [repartoId, products] : snapshot.productsByReparto->entries()) {
    for (const auto& product : *products) {
      if (product->name && std::string_view(*product->name) == name) return product.get();
    }
  }
  return nullptr;
}

// Null when no department has this id; departments without an id are passed over. The pointer is
// into the snapshot's list and lives no longer than that list.
const lumaro::store::Reparto* repartoWithId(const lumaro::store::StoreSnapshot& snapshot, std::string_view id) {
  for (const auto& reparto : *snapshot.repartos) {
    if (reparto.id && std::string_view(*reparto.id) == id) return &reparto;
  }
  return nullptr;
}

// The catalogue's next outcome of this kind: whether it went through; none when it never ends.
std::optional<bool> finished(ProductCatalog& catalog, Action action) {
  // The spy records only from here on, so call this straight after the action that starts the
  // work. An outcome emitted before the spy exists, or while another wait runs the event loop, is
  // missed.
  QSignalSpy spy(&catalog, &ProductCatalog::actionFinished);
  std::optional<bool> outcome;
  waitUntil([&] {
    for (const auto& call : spy) {
      // Argument 0 is the kind of action and argument 1 its success. Outcomes of other kinds are
      // ignored, and if several of this kind were recorded the last one counts.
      if (call.at(0).value<Action>() == action) outcome = call.at(1).toBool();
    }
    return outcome.has_value();
  });
  // An empty result equals neither true nor false, so a wait that runs out fails both `== true`
  // and `== false` expectations instead of passing as a failed action.
  return outcome;
}

class ProductCatalogTest : public ::testing::Test {
 protected:
  // One service runs for the whole suite, so what one test stores there can still be present in
  // the next. That is why the tests use product names and device codes of their own, such as
  // NEW-0042 and NEW-0100; a new test should do the same.
  static void SetUpTestSuite() { service = std::make_unique<testing::RunningService>(); }
  static void TearDownTestSuite() { service.reset(); }
  static inline std::unique_ptr<testing::RunningService> service;

  // The order of these members matters: each is built from those above it, and destruction runs in
  // reverse, so the controller goes before the stores, the stores before the operators, and the
  // operators before the network manager.
  QNetworkAccessManager network;
  std::unique_ptr<Operator> owner = std::make_unique<Operator>(network, service->apiBase(), testing::DEMO_OWNER);
  std::unique_ptr<Operator> member = std::make_unique<Operator>(network, service->apiBase(), testing::DEMO_MEMBER);
  OpenStore mine{*owner};
  OpenStore theirs{*member};
  // The controller works on the first operator's store only. The second store has no controller,
  // so a change can reach it only by way of the service.
  WorkspaceController controller{*mine};
  ProductCatalog& catalog = *controller.catalog();

  // Waits until the second operator's copy satisfies `holds`.
  template <class Holds>
  bool theySee(Holds holds) {
    // The snapshot is fetched anew on each poll because an update can replace it, and it is tested
    // for null before `holds` sees it.
    return waitUntil([&] { return theirs->snapshot() && holds(*theirs->snapshot()); });
  }

  // Adds a product through the add dialog and waits until the other program has it.
  std::string addThroughDialog(const std::string& repartoId, const QString& name, const QString& price,
                               const QString& code = {}) {
    auto& dialog = *controller.addProductDialog();
    // With false as the second argument the department is fixed to the one given, so the dialog
    // offers no choice of department.
    dialog.openAdd(QString::fromStdString(repartoId), false);
    EXPECT_TRUE(dialog.isOpen());
    dialog.setFieldValue("name", name);
    // The code is derived from the name, so different products normally get different ones: a
    // remainder of 42 gives "8042". The remainder is not padded, so the length varies up to ten
    // digits.
    dialog.setFieldValue("ean", "80" + QString::number(qHash(name) % 100000000));
    dialog.setPrice(price);
    if (!code.isEmpty()) dialog.setDeviceCode(code);
    dialog.submit();
    // The add dialog closes on submit, before the outcome is known. The edit dialog differs: it is
    // still open after a failed save.
    EXPECT_FALSE(dialog.isOpen());
    EXPECT_EQ(finished(catalog, Action::Add), true);
    const std::string wanted = name.toStdString();
    EXPECT_TRUE(theySee([&](const auto& s) { return productNamed(s, wanted) != nullptr; }));
    const auto* added = productNamed(*mine->snapshot(), wanted);
    // The id is returned as a copy because the product pointer may not outlive the current
    // snapshot. An empty string means the product was not found, so a caller that depends on the
    // id should check it.
    return added ? added->id : std::string();
  }

  // The store's departments that have an id, in the store's order (copies: the snapshot changes under the test).
  std::vector<std::string> departments() {
    std::vector<std::string> ids;
    for (const auto& [repartoId, products] : mine->snapshot()->productsByReparto->entries()) {
      // The empty key holds the products that belong to no department, so it is not offered as
      // one.
      if (!repartoId.empty()) ids.push_back(repartoId);
    }
    // An exception is used because GoogleTest's fatal assertions need a function that returns
    // void. Two departments are the minimum because a test moves a product from the first to the
    // last.
    if (ids.size() < 2) throw std::runtime_error("the demo store has too few departments");
    return ids;
  }

  // Two products in the department, and two fixtures of the plan assigned to it from the zone panel.
  void fillDepartment(const std::string& repartoId) {
    addThroughDialog(repartoId, "FRAGOLE", "3,20");
    addThroughDialog(repartoId, "ZUCCHINE", "1,70");
    for (std::size_t i = 0; i < 2; ++i) {
      // The id is copied and the snapshot read again in each round, since saving the previous
      // fixture may have replaced it. `at` throws if the plan has fewer than two fixtures.
      const auto fixtureId = *mine->snapshot()->plan->gondolas.at(i).id;
      const auto form = lumaro::workspace::typeDepartment({}, repartoId, *mine->snapshot()->repartos);
      // Typing an existing department's id must select that department rather than describe a new
      // one. A failure here leaves only this helper; the calling test goes on.
      ASSERT_EQ(form.department, repartoId);
      EXPECT_TRUE(awaitTask(catalog.saveFixtureDepartment(fixtureId, form)));
    }
  }
};

TEST_F(ProductCatalogTest, DepartmentsAreNamedRenamedAndDeleted) {
  // The id comes from the label: lower case, with the " & " reduced to one hyphen. The empty icon
  // is replaced by the default box.
  const auto first = awaitTask(mine->addReparto("Frutta & Verdura", ""));
  EXPECT_EQ(*first.id, "rep-frutta-verdura");
  EXPECT_EQ(*first.icon, "📦");
  const auto again = awaitTask(mine->addReparto("Frutta & Verdura", "🥦"));
  // A second department with the same label is allowed, but its id gets a further suffix so that
  // both can exist. Only the prefix is checked, not the suffix.
  EXPECT_TRUE(std::string_view(*again.id).starts_with("rep-frutta-verdura-")) << std::string_view(*again.id);
  EXPECT_TRUE(theySee([&](const auto& s) { return repartoWithId(s, *again.id) && repartoWithId(s, *first.id); }));

  // A blank label keeps the old one; the department's fixtures take the new icon.
  const std::string withFixtures(*first.id);
  fillDepartment(withFixtures);
  const std::string oldLabel = "Frutta & Verdura";
  awaitTask(mine->updateReparto(withFixtures, {std::string("  "), std::string("🧀")}));
  EXPECT_TRUE(theySee([&](const auto& s) {
    const auto* reparto = repartoWithId(s, withFixtures);
    if (!reparto || std::string_view(*reparto->label) != oldLabel || std::string_view(*reparto->icon) != "🧀") return false;
    // Fixtures of other departments satisfy the first half of the condition, so only those
    // assigned to this one must show the new icon.
    return std::all_of(s.plan->gondolas.begin(), s.plan->gondolas.end(),
                       [&](const auto& g) { return g.repartoId != withFixtures || g.icon == "🧀"; });
  }));

  // Deleting it moves its products to "Nessun reparto" and frees its fixtures.
  const auto moved = *mine->snapshot()->productsByReparto->find(withFixtures);
  // The fixture ids are noted before the deletion, because afterwards nothing on a fixture tells
  // that it belonged to this department.
  std::vector<std::string> fixtureIds;
  for (const auto& g : mine->snapshot()->plan->gondolas) {
    if (g.repartoId == withFixtures) fixtureIds.push_back(*g.id);
  }
  awaitTask(mine->deleteReparto(withFixtures));
  EXPECT_TRUE(theySee([&](const auto& s) {
    if (repartoWithId(s, withFixtures) || s.productsByReparto->contains(withFixtures)) return false;
    const auto* none = s.productsByReparto->find("");
    if (!none || (*none)->size() < moved->size()) return false;
    for (std::size_t i = 0; i < moved->size(); ++i) {
      // The moved products must stand at the end of the list without department, in their former
      // order. With five products there and two moved, positions 3 and 4 are compared with the
      // moved products 0 and 1.
      if ((**none)[(*none)->size() - moved->size() + i]->id != (*moved)[i]->id) return false;
    }
    for (const auto& g : s.plan->gondolas) {
      if (std::find(fixtureIds.begin(), fixtureIds.end(), *g.id) == fixtureIds.end()) continue;
      // A freed fixture has an empty department and falls back to its own id as its label.
      if (g.repartoId != "" || g.label != g.id) return false;
    }
    return true;
  }));
}

TEST_F(ProductCatalogTest, AProductAddedWithADeviceCodeIsBoundToANewLabel) {
  const std::string repartoId = departments().back();
  auto& dialog = *controller.addProductDialog();
  // This first opening only reads the defaults; `addThroughDialog` opens the dialog again and
  // fills it from the start.
  dialog.openAdd(QString::fromStdString(repartoId), false);
  EXPECT_EQ(dialog.submitText(), "Aggiungere");
  EXPECT_TRUE(dialog.showPrice());
  EXPECT_EQ(dialog.templateId(), "design-35-product");  // the default type's operational design
  EXPECT_FALSE(dialog.repartoChoosable());

  const auto id = addThroughDialog(repartoId, "CIOCCOLATO FONDENTE", "2,5", "NEW-0042");
  ASSERT_FALSE(id.empty());
  EXPECT_TRUE(theySee([&](const auto& s) {
    const auto* tag = tagWithCode(s, "NEW-0042");
    const auto* product = productNamed(s, "CIOCCOLATO FONDENTE");
    // The typed "2,5" is stored as "2,5 €": the currency sign is added but the decimals are not
    // padded to two. A new product's original price equals its price, so it starts with no price
    // change.
    return tag && product && tag->productId && std::string_view(*tag->productId) == id &&
           product->price == "2,5 €" && product->priceOriginal == "2,5 €" &&
           tag->designTemplateId == "design-35-product";
  }));
}

TEST_F(ProductCatalogTest, EditingThePriceThereAndBackLeavesNoPendingChange) {
  const std::string repartoId = departments().front();
  const auto id = addThroughDialog(repartoId, "BISCOTTI ALLO ZENZERO", "1,99");
  auto& dialog = *controller.editProductDialog();

  catalog.editProductItem(QString::fromStdString(id));
  ASSERT_TRUE(dialog.isOpen());
  EXPECT_EQ(dialog.submitText(), "Salva");
  EXPECT_EQ(dialog.price(), "1,99");
  dialog.setPrice("2,49");
  dialog.submit();
  ASSERT_EQ(finished(catalog, Action::SaveEdit), true);
  EXPECT_FALSE(dialog.isOpen());
  // The new price waits in the pending list, while the stored product keeps "1,99 €" as its
  // original price. That original is what the second edit is measured against.
  EXPECT_EQ(controller.priceQueue()->listPendingPrice(id), "2,49 €");
  EXPECT_TRUE(theySee([&](const auto& s) {
    const auto* p = productNamed(s, "BISCOTTI ALLO ZENZERO");
    return p && p->price == "2,49 €" && p->priceOriginal == "1,99 €" && p->priceChangedAt;
  }));

  catalog.editProductItem(QString::fromStdString(id));
  dialog.setPrice("1,99");
  dialog.submit();
  ASSERT_EQ(finished(catalog, Action::SaveEdit), true);
  EXPECT_TRUE(theySee([&](const auto& s) {
    const auto* p = productNamed(s, "BISCOTTI ALLO ZENZERO");
    // Returning to the original price must also clear the time of change; a leftover time would
    // still mark the product as changed.
    return p && p->price == "1,99 €" && !p->priceChangedAt;
  }));
}

TEST_F(ProductCatalogTest, MovingOnlyTheDepartmentLeavesTheLabelAlone) {
  const std::string from = departments().front();
  const std::string to = departments().back();
  ASSERT_NE(from, to);
  const auto id = addThroughDialog(from, "ACQUA FRIZZANTE", "0,39", "NEW-0100");
  ASSERT_TRUE(theySee([&](const auto& s) { return tagWithCode(s, "NEW-0100") != nullptr; }));
  // The edit starts from the first operator's copy, so the label must have arrived there too. That
  // the second program has it does not prove this.
  ASSERT_TRUE(waitUntil([&] { return mine->getTagForProduct(id) != nullptr; }));

  auto& dialog = *controller.editProductDialog();
  catalog.editProductItem(QString::fromStdString(id));
  EXPECT_TRUE(dialog.repartoChoosable());
  dialog.setRepartoId(QString::fromStdString(to));
  dialog.submit();
  ASSERT_EQ(finished(catalog, Action::SaveEdit), true);
  // The department changed but the price did not, so no price may be left waiting for the label.
  EXPECT_EQ(controller.priceQueue()->listPendingPrice(id), std::nullopt);
  EXPECT_TRUE(theySee([&](const auto& s) {
    const auto* list = s.productsByReparto->find(to);
    return list && std::any_of((*list)->begin(), (*list)->end(), [&](const auto& p) { return p->id == id; });
  }));
}

// Designs with forms of their own: one that prints an origin attribute, one without a price.
TEST_F(ProductCatalogTest, AttributesAndDesignsFollowTheDesignsForm) {
  auto loaded = awaitTask(service::apiLoadStore(member->client.api, owner->storeId()));
  auto designs = boost::json::parse(R"([
    {"id":"d-origin","name":"Con origine","tagType":"ESL-35BWRY","role":"default",
     "form":{"fields":[{"id":"f1","key":"name","label":"Nome"},{"id":"f2","key":"price","label":"Prezzo"},
                       {"id":"f3","key":"origin","label":"Origine"}]}},
    {"id":"d-noprice","name":"Solo nome","tagType":"ESL-35BWRY","role":"custom",
     "form":{"fields":[{"id":"f1","key":"name","label":"Nome"}]}}])").as_array();
  loaded.snapshot.designTemplates = std::make_shared<const boost::json::array>(std::move(designs));
  // The designs are saved past the workspace, through the member's client into the owner's store,
  // together with the revision that came with the load. The whole design list is replaced, so a
  // size of two shows that the first program has received it.
  awaitTask(service::apiSaveStore(member->client.api, owner->storeId(), loaded.snapshot, loaded.snapshotRevision));
  ASSERT_TRUE(waitUntil([&] { return mine->snapshot()->designTemplates->size() == 2; }));

  const std::string repartoId = departments().front();
  const auto id = addThroughDialog(repartoId, "OLIO EXTRAVERGINE", "8,90", "NEW-0200");
  ASSERT_TRUE(waitUntil([&] { return mine->getTagForProduct(id) != nullptr; }));
  // An attribute the next design does not show, set by another program.
  boost::json::object hidden;
  hidden["lotto"] = "L-7";
  lumaro::store::ProductPatch patch;
  patch["attributes"] = hidden;
  awaitTask(mine->updateProduct(repartoId, id, patch));

  auto& dialog = *controller.editProductDialog();
  catalog.editProductItem(QString::fromStdString(id));
  // The product was added without choosing a design, so its label took the one whose role is
  // "default".
  EXPECT_EQ(dialog.templateId(), "d-origin");
  dialog.setFieldValue("origin", "Puglia");
  dialog.submit();
  ASSERT_EQ(finished(catalog, Action::SaveEdit), true);
  EXPECT_EQ(controller.priceQueue()->listPendingPrice(id), "8,90 €");  // a printed attribute changed
  EXPECT_TRUE(theySee([&](const auto& s) {
    const auto* p = productNamed(s, "OLIO EXTRAVERGINE");
    // `if_contains` is asked before `at` because `at` throws on a missing key. "lotto" has no
    // field in this design's form, so its presence shows that saving merges the form's values into
    // the attributes instead of replacing them.
    return p && p->attributes && p->attributes->if_contains("origin") &&
           p->attributes->at("origin") == "Puglia" && p->attributes->if_contains("lotto");
  }));

  // A design without a price field: no price input, and the price stays.
  catalog.editProductItem(QString::fromStdString(id));
  // Saving with this design must not read the absent price input as an empty price, nor drop the
  // attributes it does not show.
  dialog.setTemplateId("d-noprice");
  EXPECT_FALSE(dialog.showPrice());
  dialog.submit();
  ASSERT_EQ(finished(catalog, Action::SaveEdit), true);
  EXPECT_TRUE(theySee([&](const auto& s) {
    const auto* tag = tagWithCode(s, "NEW-0200");
    const auto* p = productNamed(s, "OLIO EXTRAVERGINE");
    return tag && p && tag->designTemplateId == "d-noprice" && p->price == "8,90 €" &&
           p->attributes->if_contains("lotto") && p->attributes->if_contains("origin");
  }));
}

TEST_F(ProductCatalogTest, DeletingOneOrThreeAsksFirstAndUnbindsTheirLabels) {
  const std::string repartoId = departments().front();
  const auto single = addThroughDialog(repartoId, "YOGURT BIANCO", "0,89", "NEW-0300");
  ASSERT_TRUE(waitUntil([&] { return mine->getTagForProduct(single) != nullptr; }));

  // This only opens the confirmation; nothing is deleted until `confirmDeleteProduct`.
  catalog.handleDeleteProduct(QString::fromStdString(single));
  ASSERT_TRUE(catalog.deleteConfirmOpen());
  EXPECT_EQ(catalog.deleteConfirmTitle(), "Eliminare prodotto?");
  EXPECT_EQ(catalog.deleteConfirmMessage(), "Eliminare \"YOGURT BIANCO\"? Questa azione non può essere annullata.");
  catalog.confirmDeleteProduct();
  catalog.confirmDeleteProduct();  // a double click sends one deletion
  // The button is already busy here although no event loop has run since the click, which is how
  // the second click can be told from a first one.
  EXPECT_EQ(catalog.deleteButtonText(), "Eliminazione…");
  ASSERT_EQ(finished(catalog, Action::Delete), true);
  EXPECT_FALSE(catalog.deleteConfirmOpen());
  EXPECT_EQ(catalog.feedbackType(), ProductCatalog::FeedbackType::Ok);
  EXPECT_EQ(catalog.feedbackText(), "Prodotto YOGURT BIANCO eliminato.");
  EXPECT_EQ(owner->count("Prodotto YOGURT BIANCO eliminato."), 1);
  EXPECT_TRUE(theySee([&](const auto& s) {
    const auto* tag = tagWithCode(s, "NEW-0300");
    // The label itself stays in the store and only loses its product, so it can be bound again.
    return !productNamed(s, "YOGURT BIANCO") && tag && !tag->productId;
  }));

  QStringList three;
  for (const char* name : {"MIELE", "MARMELLATA", "NUTELLA"}) {
    three << QString::fromStdString(addThroughDialog(repartoId, name, "3,00"));
  }
  catalog.handleDeleteProducts(three);
  EXPECT_EQ(catalog.deleteConfirmTitle(), "Eliminare prodotti?");
  EXPECT_EQ(catalog.deleteConfirmMessage(), "Eliminare 3 prodotti? Questa azione non può essere annullata.");
  catalog.confirmDeleteProduct();
  ASSERT_EQ(finished(catalog, Action::Delete), true);
  EXPECT_EQ(catalog.feedbackText(), "3 prodotti eliminati.");
  EXPECT_TRUE(theySee([&](const auto& s) {
    return !productNamed(s, "MIELE") && !productNamed(s, "MARMELLATA") && !productNamed(s, "NUTELLA");
  }));
}

TEST_F(ProductCatalogTest, AFixtureAssignedToANewDepartmentCreatesItAndStoresThePlan) {
  // A copy, not a reference: saving replaces the snapshot, and the fixture's id is still needed
  // afterwards.
  const auto fixture = mine->snapshot()->plan->gondolas.front();
  lumaro::workspace::FixtureDepartmentForm form;
  // No department has this label, so the form describes a new one, and saving it must create the
  // department as well as assign the fixture.
  form = lumaro::workspace::typeDepartment(form, "Surgelati Zona", *mine->snapshot()->repartos);
  form = lumaro::workspace::chooseIcon(form, "❄️");
  form.fixture = "frigo2";
  form.side = "invert";
  ASSERT_TRUE(awaitTask(catalog.saveFixtureDepartment(*fixture.id, form)));
  EXPECT_TRUE(theySee([&](const auto& s) {
    const lumaro::store::Reparto* made = nullptr;
    for (const auto& reparto : *s.repartos) {
      if (reparto.label && std::string_view(*reparto.label) == "Surgelati Zona") made = &reparto;
    }
    const auto* saved = lumaro::workspace::findFixture(*s.plan, *fixture.id);
    // The new department's id is not known in advance, so it is found by its label and then
    // compared with the id stored on the fixture.
    return made && saved && saved->repartoId == std::string(*made->id) && saved->label == "Surgelati Zona" &&
           saved->icon == "❄️" && saved->fixture == "frigo2" && saved->side == "invert" &&
           std::string_view(*made->icon) == "❄️";
  }));
}

// Failures leave the dialog or the confirmation open with the message, and the store as it was.
TEST(ProductCatalogFailures, AStoppedServiceKeepsTheDialogAndTheConfirmationOpen) {
  // This test has a service of its own because it stops it; stopping the suite's would break the
  // other tests.
  testing::RunningService service;
  QNetworkAccessManager network;
  Operator owner(network, service.apiBase(), testing::DEMO_OWNER);
  OpenStore store(owner);
  WorkspaceController controller(*store);
  auto& catalog = *controller.catalog();
  const auto product = store->allProducts().front();

  catalog.editProductItem(QString::fromStdString(product->id));
  auto& dialog = *controller.editProductDialog();
  dialog.setPrice("9,99");
  // Both the edit dialog and the confirmation are opened while the service still runs, so that the
  // later failures come from saving and deleting, not from opening.
  catalog.handleDeleteProduct(QString::fromStdString(product->id));

  service.stop();
  dialog.submit();
  ASSERT_EQ(finished(catalog, Action::SaveEdit), false);
  EXPECT_TRUE(dialog.isOpen());
  EXPECT_EQ(catalog.feedbackType(), ProductCatalog::FeedbackType::Error);
  EXPECT_FALSE(catalog.feedbackText().isEmpty());
  EXPECT_TRUE(owner.loggedStartingWith("Salvataggio prodotto non riuscito: "));

  catalog.confirmDeleteProduct();
  EXPECT_EQ(finished(catalog, Action::Delete), false);
  EXPECT_TRUE(catalog.deleteConfirmOpen());
  // The busy state must end after a failure too, or the operator could not press the button again.
  EXPECT_FALSE(catalog.deleteBusy());
  EXPECT_EQ(catalog.deleteButtonText(), "Elimina");
  EXPECT_NE(store->getProductById(product->id), nullptr);
}

}  // namespace
}  // namespace lumaro::app::workspace
