// A new store's snapshot and the demo catalogue; the wire form of a snapshot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <set>

#include "core/plan/sample_plan.h"
#include "core/store/default_snapshot.h"
#include "core/store/design_templates.h"
#include "core/store/snapshot_json.h"
#include "core/store/snapshot_reader.h"
#include "core/store/snapshot_wire.h"
#include "snapshot_samples.h"

namespace lumaro::store {
namespace {

namespace json = boost::json;
using samples::NOW_MS;

// With empty options the factory adds no demo data. The test looks at the fields first, then at
// the written text, and last reads that text back.
TEST(CreateDefaultSnapshot, HasTheSamplePlanAndNothingElse) {
  const auto snapshot = createDefaultSnapshot("s-1", "Da Gino", "Piano terra", {}, NOW_MS);
  EXPECT_EQ(snapshot.storeId, "s-1");
  EXPECT_EQ(snapshot.storeName, "Da Gino");
  EXPECT_EQ(snapshot.storePlan, "Piano terra");
  EXPECT_EQ(*snapshot.plan, plan::createSamplePlan());
  EXPECT_EQ(snapshot.plan->gondolas.size(), 31u);
  // Every part is present, so the written snapshot has every member.
  const std::string written = writeSnapshotText(snapshot);
  const json::value value = json::parse(written);
  EXPECT_EQ(value.at("repartos"), json::parse(R"([{"id":"","label":"Nessun reparto","icon":"📍"}])"));
  // Empty parts are written as {} or [], while the unset optional members checked below are left
  // out.
  EXPECT_EQ(value.at("productsByReparto"), json::object());
  EXPECT_EQ(value.at("eslTags"), json::array());
  EXPECT_EQ(value.at("designTemplates"), json::array());
  EXPECT_EQ(value.at("deviceProfiles"), json::array());
  EXPECT_EQ(value.at("eslTemplates"), json::array());
  EXPECT_FALSE(value.as_object().contains("enqueuedPrices"));
  EXPECT_FALSE(value.as_object().contains("templateId"));
  EXPECT_FALSE(value.as_object().contains("storeAvatarUrl"));
  EXPECT_EQ(value.at("updatedAt"), json::value(samples::NOW_ISO));
  // What the factory makes reads back as itself.
  const auto again = readSnapshotText(written, NOW_MS);
  ASSERT_TRUE(again);
  // Comparing text rather than fields also catches a change in member order.
  EXPECT_EQ(writeSnapshotText(*again), written);
}

// The walk goes group by group while row runs on across the groups, so it matches only if the
// table keeps the rows of one group together, in the group order listed here. The same row number
// picks the table entry and the tag.
TEST(CreateDefaultSnapshot, DemoDataIsTheCatalogueInTableOrder) {
  const auto snapshot = createDefaultSnapshot("s-1", "Demo", "Piano", {.loadDemoData = true}, NOW_MS);
  const auto& products = *snapshot.productsByReparto;
  std::vector<std::string> groups;
  for (const auto& [group, list] : products) groups.push_back(group);
  EXPECT_THAT(groups, ::testing::ElementsAre("produce", "bakery", "alcohol", "soft-drinks", "water", "dairy", "default"));

  std::size_t row = 0;
  std::set<std::string> imageUrls;
  for (const auto& [group, list] : products) {
    for (const auto& shared : *list) {
      const Product& product = *shared;
      // A fatal check, since the next line indexes the table and an extra product would read past
      // its end.
      ASSERT_LT(row, DEMO_CATALOG.size());
      const auto& expected = DEMO_CATALOG[row];
      EXPECT_EQ(group, expected.group);
      EXPECT_EQ(product.name, expected.name);
      EXPECT_EQ(product.ean, expected.ean);
      EXPECT_EQ(product.price, expected.price);
      EXPECT_EQ(product.priceOriginal, expected.price);
      EXPECT_THAT(product.id, ::testing::StartsWith("prod-"));
      ASSERT_TRUE(product.img);
      EXPECT_THAT(*product.img, ::testing::StartsWith("https://"));
      imageUrls.insert(*product.img);

      // Tags run parallel to the products: the tag at row belongs to the product just read. at()
      // throws if there are fewer tags.
      const auto& tag = snapshot.eslTags->at(row);
      EXPECT_EQ(tag.eslCode, expected.eslCode);
      EXPECT_EQ(tag.productId, product.id);
      EXPECT_EQ(tag.deviceType, DEFAULT_DEVICE_TYPE);
      EXPECT_EQ(tag.templateName, DEFAULT_TEMPLATE);
      EXPECT_THAT(*tag.id, ::testing::StartsWith("tag-"));
      ++row;
    }
  }
  EXPECT_EQ(row, 16u);
  // As many distinct addresses as rows means no two products share a picture.
  EXPECT_EQ(imageUrls.size(), 16u);
  // The loop only compares the data with the table, so a changed table could still pass it. These
  // two lines pin its first and last rows to fixed values.
  EXPECT_EQ(DEMO_CATALOG[0].name, "POMODORI SECCHI");
  EXPECT_EQ(DEMO_CATALOG[15].price, "0,00 €");
}

TEST(BuildDemoCatalog, MakesNewIdsEachTime) {
  // Both calls get the same time, so ids made from the time argument alone would be equal and fail
  // here.
  const auto first = buildDemoCatalog(NOW_MS);
  const auto second = buildDemoCatalog(NOW_MS);
  EXPECT_NE(first.eslTags.front().id, second.eslTags.front().id);
  EXPECT_NE(first.productsByReparto.find("produce")->get()->front()->id,
            second.productsByReparto.find("produce")->get()->front()->id);
}

// ---------------------------------------------------------------- wire form

TEST(SnapshotForApiWire, AddsTheFormerNames) {
  // The four gondolas cover the ways to name a department: a has repartoId, b only the former
  // category, c neither, and d an empty repartoId.
  const auto snapshot = readSnapshotText(
      R"({"storeId":"s","plan":{"gondolas":[{"id":"a","repartoId":"frutta","label":"A"},{"id":"b","category":"pane"},)"
      R"({"id":"c","label":"C"},{"id":"d","repartoId":""}]},"repartos":[{"id":"frutta","label":"Frutta","icon":"🍎"}],)"
      R"("productsByReparto":{"frutta":[{"id":"p","price":"1,00 €"}]},"updatedAt":"2025-01-01T00:00:00.000Z"})",
      NOW_MS);
  ASSERT_TRUE(snapshot);
  const json::value wire = snapshotForApiWire(*snapshot);
  // Taken after the wire form is built, so a change that call made to the snapshot would show
  // here.
  const json::value plain = snapshotToJson(*snapshot);
  const auto& object = wire.as_object();

  // The snapshot's members first, in their order, then the two former names.
  std::vector<std::string> keys;
  // A Boost.JSON object iterates in insertion order, which makes the order testable. The input
  // gives only five top-level members; the others are still written.
  for (const auto& member : object) keys.emplace_back(member.key());
  EXPECT_THAT(keys, ::testing::ElementsAre("version", "storeId", "storeName", "storePlan", "plan", "repartos",
                                           "productsByReparto", "eslTags", "designTemplates", "deviceProfiles",
                                           "eslTemplates", "updatedAt", "categories", "productsByCategory"));
  EXPECT_EQ(object.at("categories"), plain.at("repartos"));
  EXPECT_EQ(object.at("productsByCategory"), plain.at("productsByReparto"));
  // The category of b was read as repartoId, so pane goes out under both names. c gets neither,
  // while the empty repartoId of d is still copied, since empty is not the same as absent.
  EXPECT_EQ(object.at("plan").at("gondolas"),
            json::parse(R"([{"id":"a","label":"A","repartoId":"frutta","category":"frutta"},)"
                        R"({"id":"b","repartoId":"pane","category":"pane"},{"id":"c","label":"C"},)"
                        R"({"id":"d","repartoId":"","category":""}])"));
  // The snapshot itself is untouched.
  EXPECT_EQ(plain.at("plan").at("gondolas").at(0), json::parse(R"({"id":"a","label":"A","repartoId":"frutta"})"));
}

}  // namespace
}  // namespace lumaro::store
