// Labels as an operator works them, against the real lumaro-service: the
// display registry following the open store, labels added and deleted, the
// product list's device code, type and design edits, and the assign-tags
// mode's cancel; a second operator's program checks what reached the service.
#include "app/workspace/workspace_controller.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QQuickTextureFactory>
#include <QSignalSpy>

#include "app/workspace/design_preview_images.h"
#include "support/open_store.h"
#include "support/snapshot_finders.h"

namespace lumaro::app::workspace {
namespace {

using testing::awaitTask;
using testing::OpenStore;
using testing::Operator;
using testing::tagWithCode;
using testing::tagWithId;
using testing::waitUntil;

std::optional<std::string> productOf(const lumaro::store::EslTag* tag) {
  return tag && tag->productId ? std::optional<std::string>(std::string(*tag->productId)) : std::nullopt;
}

class LabelActionsTest : public ::testing::Test {
 protected:
  testing::RunningService service;
  QNetworkAccessManager network;
  Operator owner{network, service.apiBase(), testing::DEMO_OWNER};
  Operator member{network, service.apiBase(), testing::DEMO_MEMBER};
  std::unique_ptr<OpenStore> mine = std::make_unique<OpenStore>(owner);
  OpenStore theirs{member};
  WorkspaceController controller{**mine};
  ProductCatalog& catalog = *controller.catalog();
  std::string repartoId = (*mine)->snapshot()->productsByReparto->entries().back().first;

  store::StoreDataProvider& provider() { return **mine; }

  std::string addProduct(const std::string& name, const std::string& code) {
    const auto product = awaitTask(provider().addProduct(repartoId, {name, "", "1,00 €", std::nullopt, std::nullopt,
                                                                     std::nullopt, {}}));
    if (!code.empty()) awaitTask(provider().upsertProductDevice(product.id, code));
    return product.id;
  }
  std::string tagIdOf(std::string_view code) {
    const auto* tag = tagWithCode(*provider().snapshot(), code);
    return tag && tag->id ? std::string(*tag->id) : std::string();
  }
  template <class Holds>
  bool theySee(Holds holds) {
    return waitUntil([&] { return theirs->snapshot() && holds(*theirs->snapshot()); });
  }
};

TEST_F(LabelActionsTest, TheDisplayRegistryFollowsTheOpenStore) {
  auto& registry = owner.deviceProfiles;
  EXPECT_EQ(registry.types(), (std::vector<std::string>{"ESL-35BWRY", "ESL-29BWR"}));
  ASSERT_NE(registry.find("ESL-29BWR"), nullptr);
  EXPECT_EQ(*registry.find("ESL-29BWR"), (lumaro::workspace::DisplayProfile{"ESL-29BWR", 296, 128,
                                                                            lumaro::workspace::ColorMode::BWR}));
  EXPECT_EQ(&provider().deviceProfiles(), &registry);

  // The store's profiles change: the registry is filled again.
  auto next = *provider().snapshot();
  lumaro::store::DeviceProfile profile;
  profile.tagType = "ESL-75BWR";
  profile.width = 800;
  profile.height = 480;
  profile.colorMode = "bwr";
  next.deviceProfiles = std::make_shared<const std::vector<lumaro::store::DeviceProfile>>(
      std::vector<lumaro::store::DeviceProfile>{profile});
  provider().commitLocalEdit(next);
  EXPECT_EQ(registry.types(), (std::vector<std::string>{"ESL-75BWR"}));
  EXPECT_TRUE(waitUntil([&] { return mine->settled(); }));

  // The store closes: nothing is left.
  mine.reset();
  EXPECT_TRUE(registry.empty());
}

TEST_F(LabelActionsTest, LabelsAreAddedAndDeleted) {
  const auto added = awaitTask(provider().addEslTag("  NEW-1 ", {" ESL-29BWR ", ""}));
  EXPECT_EQ(*added.eslCode, "NEW-1");
  const std::string id(*added.id);
  EXPECT_TRUE(theySee([&](const auto& s) {
    const auto* tag = tagWithId(s, id);
    return tag && *tag->eslCode == "NEW-1" && *tag->deviceType == "ESL-29BWR" &&
           *tag->templateName == "ESL-35 Product" && !tag->productId;
  }));
  const auto empty = awaitTask(provider().addEslTag("", {}));
  EXPECT_EQ(*empty.eslCode, "");
  EXPECT_TRUE(theySee([&](const auto& s) { return tagWithId(s, *empty.id) != nullptr; }));

  // An empty list sends nothing: the revision stays.
  const auto revision = provider().revision();
  EXPECT_TRUE(awaitTask(provider().deleteEslTags({})).empty());
  EXPECT_EQ(provider().revision(), revision);

  awaitTask(provider().deleteEslTags({id, std::string(*empty.id)}));
  EXPECT_TRUE(theySee([&](const auto& s) { return !tagWithId(s, id) && !tagWithId(s, *empty.id); }));
}

TEST_F(LabelActionsTest, TheListsDeviceCodeBindsMovesOrRenamesTheLabel) {
  const auto p = addProduct("CODICE", "T2-CODE");
  const auto t2 = tagIdOf("T2-CODE");
  const auto t1 = awaitTask(provider().addEslTag("1002", {})).id;
  const std::string t1Id(*t1);

  // A known code: that label is bound to the product, its old one is free.
  EXPECT_TRUE(awaitTask(catalog.changeListDeviceCode(p, "1002")));
  EXPECT_TRUE(theySee([&](const auto& s) {
    return productOf(tagWithId(s, t1Id)) == p && tagWithId(s, t2) && !productOf(tagWithId(s, t2));
  }));
  const auto& pending = controller.priceQueue()->listPendingIds();
  EXPECT_EQ(std::count(pending.begin(), pending.end(), p), 1);

  // An unknown code: the product's label takes it, no label is added.
  const auto count = provider().snapshot()->eslTags->size();
  EXPECT_TRUE(awaitTask(catalog.changeListDeviceCode(p, "1003")));
  EXPECT_TRUE(theySee([&](const auto& s) {
    const auto* tag = tagWithId(s, t1Id);
    return tag && *tag->eslCode == "1003" && productOf(tag) == p;
  }));
  EXPECT_EQ(provider().snapshot()->eslTags->size(), count);

  // An empty code unbinds it.
  EXPECT_TRUE(awaitTask(catalog.changeListDeviceCode(p, "  ")));
  EXPECT_TRUE(theySee([&](const auto& s) { return tagWithId(s, t1Id) && !productOf(tagWithId(s, t1Id)); }));
}

TEST_F(LabelActionsTest, TheListsTypeAndDesignEdits) {
  const auto p = addProduct("TIPO", "TYPE-1");
  const auto tag = tagIdOf("TYPE-1");

  // A design of the label's type is applied and the label marked; another type's design is ignored.
  EXPECT_FALSE(awaitTask(catalog.changeListTemplate(p, "design-29-product")));
  EXPECT_TRUE(awaitTask(catalog.changeListTemplate(p, "design-35-promo")));
  EXPECT_TRUE(theySee([&](const auto& s) {
    const auto* t = tagWithId(s, tag);
    return t && t->designTemplateId && *t->designTemplateId == "design-35-promo" && *t->templateName == "ESL-35 Promo" &&
           t->layoutKey && *t->layoutKey == "price-promo";
  }));
  EXPECT_FALSE(awaitTask(catalog.changeListTemplate(p, "design-35-promo")));  // already shown

  // Another type: the preference is recorded and the ESL-35BWRY label unbound.
  EXPECT_TRUE(awaitTask(catalog.changeListDeviceType(p, " ESL-29BWR ")));
  EXPECT_TRUE(theySee([&](const auto& s) {
    const auto* product = lumaro::store::findProductIn(s, p);
    return product && product->preferredDeviceType && *product->preferredDeviceType == "ESL-29BWR" &&
           tagWithId(s, tag) && !productOf(tagWithId(s, tag));
  }));
  EXPECT_FALSE(awaitTask(catalog.changeListDeviceType("no-such-product", "ESL-29BWR")));
}

TEST_F(LabelActionsTest, CancellingTheAssignModeRestoresEveryBinding) {
  auto& mode = *controller.assignTags();
  const auto a = addProduct("ASSEGNA A", "");
  const auto b = addProduct("ASSEGNA B", "BIND-B");
  const auto c = addProduct("ASSEGNA C", "BIND-C");
  const auto tagB = tagIdOf("BIND-B");
  const auto tagC = tagIdOf("BIND-C");
  controller.ultimiCambi()->toggleUltimiCambiMode();
  ASSERT_TRUE(controller.ultimiCambi()->ultimiCambiMode());

  mode.pressAssignButton();
  EXPECT_TRUE(mode.assignTagsMode());
  EXPECT_FALSE(controller.ultimiCambi()->ultimiCambiMode());
  EXPECT_FALSE(mode.assignTagsDirty());

  // A new label bound to A; B's label moved to C (C's own label is unbound by it).
  const auto fresh = awaitTask(provider().addEslTag("BIND-NEW", {}));
  awaitTask(provider().assignEslTag(std::string(*fresh.id), a));
  awaitTask(provider().assignEslTag(tagB, c));
  EXPECT_TRUE(mode.assignTagsDirty());
  EXPECT_TRUE(mode.hasAssignTagsChanges());
  // With changes the button does nothing.
  mode.pressAssignButton();
  EXPECT_TRUE(mode.assignTagsMode());

  EXPECT_TRUE(awaitTask(mode.cancelAssignTagsMode()));
  EXPECT_FALSE(mode.assignTagsMode());
  EXPECT_TRUE(theySee([&](const auto& s) {
    return productOf(tagWithId(s, tagB)) == b && productOf(tagWithId(s, tagC)) == c && tagWithId(s, *fresh.id) &&
           !productOf(tagWithId(s, *fresh.id));
  }));

  // Without changes the button leaves the mode; a label deleted meanwhile stays deleted.
  mode.pressAssignButton();
  ASSERT_TRUE(mode.assignTagsMode());
  awaitTask(provider().deleteEslTag(tagC));
  EXPECT_FALSE(mode.assignTagsDirty());
  mode.pressAssignButton();
  EXPECT_TRUE(waitUntil([&] { return !mode.assignTagsMode(); }));
  EXPECT_TRUE(theySee([&](const auto& s) { return !tagWithId(s, tagC); }));

  // Saving keeps what was done and sends nothing more.
  mode.enterAssignTagsMode();
  awaitTask(provider().assignEslTag(std::string(*fresh.id), a));
  mode.saveAssignTagsMode();
  EXPECT_FALSE(mode.assignTagsMode());
  EXPECT_TRUE(theySee([&](const auto& s) { return productOf(tagWithId(s, *fresh.id)) == a; }));
}

TEST_F(LabelActionsTest, ADesignPreviewIsAnImageTheProviderFetches) {
  const auto storeId = provider().storeId();
  const auto url = controller.designPreviewUrl("design-35-product");
  EXPECT_EQ(url, "image://designpreview/" + storeId + ":design-35-product");
  EXPECT_EQ(fetchDesignTemplatePreviewUrl(storeId, "a:b/c"), "image://designpreview/" + storeId + ":a%3Ab%2Fc");
  EXPECT_EQ(controller.designPreviewUrl(""), "");

  service::DesignPreviewCache cache(owner.client.api);
  DesignPreviewImageProvider images(cache, owner.log);
  const auto load = [&](const QString& address, const QSize& size = {}) {
    const auto id = address.mid(QStringLiteral("image://designpreview/").size());
    std::unique_ptr<QQuickImageResponse> response(images.requestImageResponse(id, size));
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    EXPECT_TRUE(finished.wait(15000));
    // No texture for a failed preview: the Image shows nothing.
    std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
    return std::pair(texture ? texture->image() : QImage(), response->errorString());
  };
  const auto [image, error] = load(url);
  EXPECT_EQ(image.size(), QSize(384, 184));
  EXPECT_TRUE(error.isEmpty());
  EXPECT_EQ(load(controller.designPreviewUrl("design-29-product")).first.size(), QSize(296, 128));
  EXPECT_EQ(load(url, QSize(192, 92)).first.size(), QSize(192, 92));

  // No such design: nothing is shown.
  const auto [missing, why] = load(controller.designPreviewUrl("no-such-design"));
  EXPECT_TRUE(missing.isNull());
  EXPECT_FALSE(why.isEmpty());
}

}  // namespace
}  // namespace lumaro::app::workspace
