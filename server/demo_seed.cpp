/*
 * Fills the database with demo data: an owner, a member and five stores built from the default
 * demo snapshot. seedDemoData prepares the users, hashes, designs and profiles first, then writes
 * everything between opening and committing one transaction. The store whose meta says its station
 * is online also gets queued price changes and a contract; the member's other store gets a price
 * review to decide on. The owner's user name marks a database as seeded, so a second run stops at
 * once.
 */
#include "server/demo_seed.h"

#include <array>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "core/protocol/iso8601.h"
#include "core/store/default_snapshot.h"
#include "core/store/design_templates.h"
#include "core/store/snapshot_json.h"
#include "core/store/price.h"
#include "server/catalogue_lookup.h"
#include "server/credentials.h"
#include "server/integration_data.h"
#include "server/service_data.h"
#include "server/simulated_station.h"
#include "server/store_documents.h"
#include "server/store_ops_batch.h"
#include "server/store_writes.h"

namespace lumaro::server {
namespace {

constexpr std::string_view SECOND_TAG_TYPE = "ESL-29BWR";

struct DemoStore {
  std::string_view name;
  std::string_view address;
  std::string_view city;
  double lat;
  double lng;
  std::string_view storeKind;
  bool isActive;
  // JSON text stored as it stands in metaJson. seedDemoData also searches it for the exact text
  // "stationRadio":"online", so a space after the colon would cost the store its queue and
  // contract.
  std::string_view meta;
  // Decides whether the demo member can join the owner here; a member's store without an online
  // station also receives the price review.
  bool operatorIsMember;
};

constexpr std::array<DemoStore, 5> DEMO_STORES{{
    {"Marelo Market Milano", "Corso Buenos Aires 33", "Milano", 45.4786, 9.2094, "market", true,
     R"({"hasBaseStation":true,"stationRadio":"online"})", true},
    {"Marelo Market Torino", "Via Roma 120", "Torino", 45.0677, 7.6825, "market", true,
     R"({"hasBaseStation":true,"stationRadio":"offline"})", true},
    {"Marelo Market Bologna", "Via dell'Indipendenza 8", "Bologna", 44.4985, 11.3435, "pharmacy", true,
     R"({"hasBaseStation":false,"stationRadio":"never"})", false},
    {"Marelo Market Firenze", "Via dei Calzaiuoli 12", "Firenze", 43.7710, 11.2545, "perfume", true,
     R"({"hasBaseStation":false,"stationRadio":"never"})", false},
    {"Marelo Market Napoli", "Via Toledo 256", "Napoli", 40.8397, 14.2490, "market", false,
     R"({"hasBaseStation":false,"stationRadio":"never"})", false},
}};

boost::json::object design(std::string_view id, std::string_view name, std::string_view tagType,
                           std::string_view role, std::string_view layoutKey) {
  return {{"id", id}, {"name", name}, {"tagType", tagType}, {"role", role}, {"layoutKey", layoutKey}};
}

boost::json::array demoDesigns() {
  using namespace store;
  // Both tag types have one factory and one default design; the custom design exists for the
  // default type alone. The tag type constants are the ones demoProfiles uses, so designs and
  // profiles match.
  return {design("design-35-factory", "ESL-35 Factory", DEFAULT_DEVICE_TYPE, DESIGN_ROLE_FACTORY, "price-basic"),
          design("design-35-product", DEFAULT_TEMPLATE, DEFAULT_DEVICE_TYPE, DESIGN_ROLE_DEFAULT, "price-product"),
          design("design-35-promo", "ESL-35 Promo", DEFAULT_DEVICE_TYPE, DESIGN_ROLE_CUSTOM, "price-promo"),
          design("design-29-factory", "ESL-29 Factory", SECOND_TAG_TYPE, DESIGN_ROLE_FACTORY, "price-basic"),
          design("design-29-product", "ESL-29 Product", SECOND_TAG_TYPE, DESIGN_ROLE_DEFAULT, "price-compact")};
}

std::vector<store::DeviceProfile> demoProfiles() {
  store::DeviceProfile large;
  large.tagType = std::string(store::DEFAULT_DEVICE_TYPE);
  large.width = 384;
  large.height = 184;
  large.colorMode = "bwry";
  large.bpp = 2;
  large.packetHeader = {0xA5, 0x35, 0x01};
  large.bleWriteService = "0000fff0-0000-1000-8000-00805f9b34fb";
  store::DeviceProfile small;
  small.tagType = std::string(SECOND_TAG_TYPE);
  small.width = 296;
  small.height = 128;
  small.colorMode = "bwr";
  small.bpp = 2;
  small.packetHeader = {0xA5, 0x29, 0x01};
  small.bleWriteService = "0000fff0-0000-1000-8000-00805f9b34fb";
  // The large profile leaves this margin at the default of DeviceProfile.
  small.safeMarginPx = 6;
  return {large, small};
}

// Counts labels, not operations: six are queued, and the last two of those six are the failing
// ones.
constexpr std::size_t DEMO_QUEUED = 6;
constexpr std::size_t DEMO_FAILING = 2;
constexpr int DEMO_FAILURE_CODE = 10;

// The queue of the store with the online station: the first labelled
// products at 10 % less, sent to the queue; the last two labels answer the
// simulated station with code 10 (see simulated_station.h), so the first
// "Cambia" writes most labels and explains two failures.
store::StoreSnapshot withDemoQueue(const store::StoreSnapshot& snapshot, std::int64_t nowMs) {
  // The lookup holds its own snapshot with shared parts, so the entries and the price reference
  // below stay valid throughout the loop.
  const CatalogueLookup catalogue(snapshot);
  const auto changedAt = protocol::formatIso8601(nowMs);
  std::vector<store::StoreOp> ops;
  std::vector<store::StoreOp> failing;
  for (const auto& tag : *snapshot.eslTags) {
    // Two operations are added per label, so six labels are reached at 12.
    if (ops.size() == 2 * DEMO_QUEUED) break;
    // The tag needs an id and a code as well as a product, because a failing label is changed by
    // id and its new code is derived from the old one.
    const auto* entry = tag.productId && tag.id && tag.eslCode ? catalogue.byId(*tag.productId) : nullptr;
    if (!entry || !entry->product->price) continue;
    // The price comes from the snapshot as passed in, not from the operations gathered so far. A
    // product with two labels is therefore reduced once, say from 200 to 180 cents, though it
    // fills two of the six places.
    const auto& old = *entry->product->price;
    const auto cents = store::applyPercentToCents(static_cast<double>(store::priceStringToCents(old)), -10);
    boost::json::object patch{{"price", store::formatCentsForDisplay(cents)}, {"priceOriginal", old},
                              {"priceChangedAt", changedAt}};
    ops.emplace_back(store::ops::PatchProduct{*tag.productId, entry->repartoId, std::move(patch)});
    ops.emplace_back(store::ops::EnqueuePrice{*tag.productId, cents});
    // True once the size passes 2 × (6 − 2) = 8: the fifth label brings it to 10 and the sixth to
    // 12, so these two get a failing code. With four usable labels or fewer, none fails.
    if (ops.size() > 2 * (DEMO_QUEUED - DEMO_FAILING)) {
      const auto code = simulatedFailingCode(*tag.eslCode, DEMO_FAILURE_CODE);
      failing.emplace_back(store::ops::UpdateEslTag{*tag.id, {{"eslCode", code}}});
    }
  }
  // The code changes are gathered apart and added last, because the size checks in the loop rely
  // on exactly two operations per label.
  ops.insert(ops.end(), failing.begin(), failing.end());
  return applyOpsBatch(snapshot, ops, nowMs).snapshot;
}

// Prices "pushed by the integration" for the operator to review: three products 5 % dearer.
PendingReview demoReview(const store::StoreSnapshot& snapshot) {
  PendingReview review{newUuid(), {}};
  for (const auto& [repartoId, products] : snapshot.productsByReparto->entries()) {
    for (const auto& product : *products) {
      // The count runs across departments, so the full review is returned from inside both loops.
      // With fewer than three suitable products the review is simply shorter.
      if (review.items.size() == 3) return review;
      // A review item carries an EAN and a new price, so a product lacking either is passed over.
      if (!product->ean || !product->price) continue;
      const auto cents = store::applyPercentToCents(static_cast<double>(store::priceStringToCents(*product->price)), 5);
      review.items.push_back({product->id, *product->ean, cents});
    }
  }
  return review;
}

constexpr std::string_view DEMO_CONTRACT =
    "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
    "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]/Contents 4 0 R/Resources<</Font<</F1 5 0 R>>>>>>endobj\n"
    "4 0 obj<</Length 62>>stream\nBT /F1 18 Tf 72 760 Td (Contratto di servizio Lumaro - demo) Tj ET\nendstream endobj\n"
    "5 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";

}  // namespace

bool seedDemoData(ServiceData& data, std::string_view password, std::int64_t nowMs) {
  // Checked before anything is written: a present owner means false and an unchanged database.
  if (data.userByUsername(std::string(DEMO_OWNER_USERNAME))) return false;
  const auto createdAt = protocol::formatIso8601(nowMs);
  const UserRecord owner{newUuid(), std::string(DEMO_OWNER_USERNAME), "Giulia Marelli", std::nullopt,
                         "Marelo Market S.r.l.", "owner", createdAt};
  const UserRecord member{newUuid(), std::string(DEMO_MEMBER_USERNAME), "Luca Operatore", std::nullopt,
                          std::nullopt, "member", createdAt};
  // Hashing is slow by design, so it is done before the transaction opens. The two texts differ
  // despite the shared password, as each has its own salt.
  const auto ownerHash = hashPassword(password);
  const auto memberHash = hashPassword(password);
  // Designs and profiles are built once as constants and shared by the five snapshots.
  const auto designs = std::make_shared<const boost::json::array>(demoDesigns());
  const auto profiles = std::make_shared<const std::vector<store::DeviceProfile>>(demoProfiles());

  Database::Transaction transaction(data.db());
  // Users go in before the stores and memberships that refer to their ids.
  data.insertUser(owner, ownerHash);
  data.insertUser(member, memberHash);
  for (const auto& demo : DEMO_STORES) {
    StoreRecord record;
    record.id = newUuid();
    record.ownerId = owner.id;
    record.name = std::string(demo.name);
    record.storePlan = "Piano terra";
    record.storeKind = std::string(demo.storeKind);
    record.address = std::string(demo.address);
    record.city = std::string(demo.city);
    record.lat = demo.lat;
    record.lng = demo.lng;
    record.isActive = demo.isActive;
    record.metaJson = std::string(demo.meta);
    auto snapshot = store::createDefaultSnapshot(record.id, record.name, record.storePlan, {.loadDemoData = true},
                                                 nowMs);
    snapshot.designTemplates = designs;
    snapshot.deviceProfiles = profiles;
    const bool stationOnline = demo.meta.find(R"("stationRadio":"online")") != std::string_view::npos;
    if (stationOnline) snapshot = withDemoQueue(snapshot, nowMs);
    // Counted after the last change to the snapshot, so the counts in the record match the text
    // written with it.
    const auto facts = snapshotFacts(snapshot);
    record.tagCount = facts.tagCount;
    record.productCount = facts.productCount;
    data.insertStore(record, store::writeSnapshotText(snapshot));
    if (demo.operatorIsMember) data.addMember(record.id, member.id);
    if (stationOnline) {
      insertStoreDocument(data.db(), record.id, "Contratto di servizio Lumaro.pdf", "application/pdf", DEMO_CONTRACT,
                          createdAt);
    } else if (demo.operatorIsMember) {
      // The review holds proposed prices, 5 % up, so 200 cents become 210; the stored snapshot
      // keeps the old ones.
      IntegrationData(data.db()).saveReview(record.id, demoReview(snapshot), createdAt);
    }
  }
  transaction.commit();
  return true;
}

}  // namespace lumaro::server
