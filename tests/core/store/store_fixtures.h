// A small store and compact views of its parts, shared by the tests of store
// operations, merge and imports.
#pragma once

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/snapshot.h"
#include "core/store/snapshot_json.h"
#include "core/store/snapshot_members.h"
#include "core/store/snapshot_reader.h"
#include "core/store/store_ops.h"

namespace lumaro::store::fixtures {

// 2026-01-01T00:00:00Z.
inline constexpr std::int64_t NOW_MS = 1'767'225'600'000;
// The same instant as NOW_MS, in text. Code given NOW_MS as its clock is expected to write this
// text (the session tests compare lastSavedAt with it), so the two constants have to change
// together.
inline constexpr std::string_view NOW_ISO = "2026-01-01T00:00:00.000Z";

// Departments "" (p0), frutta (p1, p2), pane (p3); t1 on p1, t2 free, t3 on p3
// (code in lower case); p1 and p3 queued; designs for two tag types.
inline constexpr std::string_view SHOP = R"json({
  "storeId": "s1", "storeName": "Bottega", "storePlan": "Piano terra",
  "storeAvatarUrl": "https://img.example/logo.png", "templateId": 900,
  "plan": {"planWidth": 960, "planHeight": 640, "doors": [], "gondolas": [
    {"id": "g1", "repartoId": "frutta", "label": "Frutta", "icon": "🍎"},
    {"id": "g2", "repartoId": "pane", "label": "Pane", "icon": "🥖"},
    {"id": "g3", "repartoId": "frutta"}]},
  "repartos": [{"id": "", "label": "Nessun reparto", "icon": "📍"},
               {"id": "frutta", "label": "Frutta", "icon": "🍎"},
               {"id": "pane", "label": "Pane", "icon": "🥖"}],
  "productsByReparto": {
    "": [{"id": "p0", "name": "SALE", "ean": "800", "price": "0,50 €"}],
    "frutta": [{"id": "p1", "name": "MELE", "ean": "801", "price": "2,49 €", "brand": "Val"},
               {"id": "p2", "name": "PERE", "ean": "802", "price": "1,99 €"}],
    "pane": [{"id": "p3", "name": "PANE", "ean": "803", "price": "1,20 €", "priceOriginal": "1,10 €",
              "priceChangedAt": "2025-12-31T10:00:00.000Z"}]},
  "eslTags": [
    {"id": "t1", "eslCode": "E1", "productId": "p1", "deviceType": "ESL-35BWRY", "template": "ESL-35 Product"},
    {"id": "t2", "eslCode": "E2", "productId": null, "deviceType": "ESL-29BWR", "template": "Old"},
    {"id": "t3", "eslCode": "e3", "productId": "p3"}],
  "designTemplates": [
    {"id": "d35", "name": "Default 35", "tagType": "ESL-35BWRY", "role": "default", "layoutKey": "l35"},
    {"id": "d29f", "name": "Factory 29", "tagType": "ESL-29BWR"},
    {"id": "d29c", "name": "Promo 29", "tagType": "ESL-29BWR", "layoutKey": "promo"}],
  "enqueuedPrices": {"p1": 249, "p3": 120},
  "updatedAt": "2025-01-01T00:00:00.000Z"
})json";

// Reads with NOW_MS as the clock, so times filled in while reading do not depend on when the tests
// run. An unreadable text marks the test as failed and yields an empty snapshot, which keeps the
// caller from dereferencing an empty optional.
inline StoreSnapshot snapshotFrom(std::string_view text) {
  auto snapshot = readSnapshotText(text, NOW_MS);
  EXPECT_TRUE(snapshot.has_value()) << text;
  return snapshot ? std::move(*snapshot) : emptySnapshot();
}

// The text must be a JSON array, even for a single operation. A refused batch fails the test with
// the reader's own error and comes back as an empty list.
inline std::vector<StoreOp> opsFrom(std::string_view text) {
  auto read = readStoreOps(boost::json::parse(text));
  EXPECT_TRUE(read.ok()) << read.error;
  return std::move(read.ops);
}

// Department → product ids: {"":["p0"],"frutta":["p1","p2"]}.
inline std::string catalogueView(const StoreSnapshot& snapshot) {
  // The opening brace is already in the text, so a length above 1 means that a department has been
  // written and a comma is due.
  std::string out = "{";
  if (snapshot.productsByReparto) {
    for (const auto& [key, list] : *snapshot.productsByReparto) {
      if (out.size() > 1) out += ',';
      out += '"' + key + "\":[";
      // A null list prints like an empty one, as []. Ids are not escaped: the result is meant for
      // comparing, not for parsing.
      for (std::size_t i = 0; list && i < list->size(); ++i) out += (i ? ",\"" : "\"") + (*list)[i]->id + '"';
      out += ']';
    }
  }
  return out + "}";
}

// Label → product: "t1>p1 t2>- t3>p3".
inline std::string tagsView(const StoreSnapshot& snapshot) {
  std::string out;
  // The conditional yields a temporary vector in both cases, and the range-for keeps it alive for
  // the whole loop. A snapshot without labels gives an empty text.
  for (const auto& tag : snapshot.eslTags ? *snapshot.eslTags : std::vector<EslTag>{}) {
    if (!out.empty()) out += ' ';
    out += tag.id.value_or("?") + ">" + tag.productId.value_or("-");
  }
  return out;
}

// Writes id=cents pairs separated by spaces. A missing queue and an empty one both give "", so
// this view cannot tell them apart.
inline std::string queueView(const StoreSnapshot& snapshot) {
  std::string out;
  if (!snapshot.enqueuedPrices) return out;
  for (const auto& [id, cents] : *snapshot.enqueuedPrices) out += (out.empty() ? "" : " ") + id + "=" + cents.text();
  return out;
}

// Returns the first match in department order, or null. The pointer looks into the snapshot's own
// product and owns nothing, so it must not outlive the snapshot.
inline const Product* findProduct(const StoreSnapshot& snapshot, std::string_view id) {
  if (!snapshot.productsByReparto) return nullptr;
  for (const auto& [key, list] : *snapshot.productsByReparto) {
    for (const auto& product : *list) {
      if (product->id == id) return product.get();
    }
  }
  return nullptr;
}

// A missing product gives "none", the word that expectChanges uses for a view that is gone.
inline std::string productView(const StoreSnapshot& snapshot, std::string_view id) {
  const Product* product = findProduct(snapshot, id);
  return product ? boost::json::serialize(productToJson(*product)) : "none";
}

inline std::string tagView(const StoreSnapshot& snapshot, std::string_view id) {
  for (const auto& tag : snapshot.eslTags ? *snapshot.eslTags : std::vector<EslTag>{}) {
    // A label without an id compares unequal to every text, so it is never found here.
    if (tag.id == id) return boost::json::serialize(eslTagToJson(tag));
  }
  return "none";
}

// Every part of the snapshot as text, by name; product:ID and tag:ID views are
// added for the ids the snapshot holds.
inline std::map<std::string, std::string> views(const StoreSnapshot& snapshot) {
  // Held by value, because the JSON value it comes from is a temporary.
  const auto json = snapshotToJson(snapshot).as_object();
  // The at() calls throw if a member is not written, so repartos, plan and designTemplates must be
  // in the JSON even for an empty snapshot. The info view joins name, plan text, avatar and
  // template id with bars, with "-" for an absent avatar or template. storeId and updatedAt have
  // no view, so expectChanges does not compare them.
  std::map<std::string, std::string> out{
      {"catalogue", catalogueView(snapshot)},
      {"tags", tagsView(snapshot)},
      {"queue", queueView(snapshot)},
      {"repartos", boost::json::serialize(json.at("repartos"))},
      {"plan", boost::json::serialize(json.at("plan"))},
      {"info", snapshot.storeName + "|" + snapshot.storePlan + "|" + snapshot.storeAvatarUrl.value_or("-") + "|" +
                   (snapshot.templateId ? std::to_string(*snapshot.templateId) : "-")},
      {"designs", boost::json::serialize(json.at("designTemplates"))},
  };
  if (snapshot.productsByReparto) {
    for (const auto& [key, list] : *snapshot.productsByReparto) {
      // Keyed by id alone: if two departments hold the same id, the later one overwrites the
      // earlier. The catalogue view still shows both.
      for (const auto& product : *list) out["product:" + product->id] = boost::json::serialize(productToJson(*product));
    }
  }
  for (const auto& tag : snapshot.eslTags ? *snapshot.eslTags : std::vector<EslTag>{}) {
    // A label without an id gets no view of its own and shows only as "?" in the tags view.
    if (tag.id) out["tag:" + *tag.id] = boost::json::serialize(eslTagToJson(tag));
  }
  return out;
}

// Checks that `after` differs from `before` exactly in the expected views
// (a product or label view "none" means it is gone).
inline void expectChanges(const StoreSnapshot& before, const StoreSnapshot& after,
                          const std::map<std::string, std::string>& expected) {
  // The old views become the wanted ones by laying the expected texts over them. A change often
  // touches several views: deleting p1 alters "catalogue" as well as "product:p1", and each has to
  // be listed.
  auto was = views(before);
  const auto now = views(after);
  for (const auto& [name, text] : expected) was[name] = text;
  // Views expected to be gone are dropped, since the new views do not hold them either. erase
  // returns the next iterator, as the erased one is no longer valid.
  for (auto it = was.begin(); it != was.end();) it = it->second == "none" ? was.erase(it) : std::next(it);
  for (const auto& [name, text] : was) {
    // A view that has disappeared without being expected to is reported as "none" against its old
    // text.
    const auto found = now.find(name);
    EXPECT_EQ(found == now.end() ? "none" : found->second, text) << "view " << name;
  }
  // The other direction: catches views that appeared unasked, and those expected to be "none" that
  // are still there.
  for (const auto& [name, text] : now) EXPECT_TRUE(was.contains(name)) << "unexpected view " << name << " = " << text;
}

}  // namespace lumaro::store::fixtures
