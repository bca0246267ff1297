// The draft's label edits: several labels freed at once, whether the draft
// still shares the labels with its base or has copied them already.
#include <gtest/gtest.h>

#include "core/store/snapshot_draft.h"
#include "store_fixtures.h"

namespace lumaro::store {
namespace {

using namespace fixtures;
using Positions = std::vector<std::uint32_t>;

// t4's product is not a text, so the label keeps it as an unknown member.
constexpr std::string_view LABELLED = R"json({
  "storeId": "s1", "storeName": "Bottega", "plan": {},
  "productsByReparto": {"": [{"id": "p1", "name": "MELE"}, {"id": "p2", "name": "PERE"}]},
  "eslTags": [{"id": "t1", "eslCode": "E1", "productId": "p1"},
              {"id": "t2", "eslCode": "E2", "productId": "p2"},
              {"id": "t3", "eslCode": "E3", "productId": "p1"},
              {"id": "t4", "eslCode": "E4", "productId": 7}]
})json";

std::string bindings(const std::vector<EslTag>& tags) {
  std::string out;
  for (const auto& tag : tags) {
    out += std::string(*tag.id) + ">" + (tag.productId ? std::string(*tag.productId) : "-");
    if (tag.extra.contains("productId")) out += "(extra)";
    out += " ";
  }
  return out;
}

TEST(SnapshotDraft, UnbindTagsFreesThemAndKeepsTheProductIndexTrue) {
  for (const bool copiedFirst : {false, true}) {
    SCOPED_TRACE(copiedFirst ? "labels copied before" : "labels still shared");
    const StoreSnapshot base = snapshotFrom(LABELLED);
    SnapshotDraft draft(base);
    if (copiedFirst) draft.setTagProduct(1, std::string("p2"));  // no change, but the labels are copied
    ASSERT_EQ(draft.tagsBoundTo("p1"), (Positions{0, 2}));       // the index is built here

    draft.unbindTags(Positions{0, 3});
    EXPECT_EQ(draft.tagsBoundTo("p1"), (Positions{2}));
    draft.setTagProduct(0, std::string("p1"));
    EXPECT_EQ(draft.tagsBoundTo("p1"), (Positions{0, 2}));
    draft.unbindTags(Positions{});
    EXPECT_EQ(draft.tagsBoundTo("p2"), (Positions{1}));

    const StoreSnapshot after = std::move(draft).finish(NOW_MS);
    EXPECT_EQ(bindings(*after.eslTags), "t1>p1 t2>p2 t3>p1 t4>- ");
    EXPECT_EQ(bindings(*base.eslTags), "t1>p1 t2>p2 t3>p1 t4>-(extra) ");
  }
}

}  // namespace
}  // namespace lumaro::store
