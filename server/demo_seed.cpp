#include "server/demo_seed.h"

#include <array>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "core/protocol/iso8601.h"
#include "core/store/default_snapshot.h"
#include "core/store/design_templates.h"
#include "core/store/snapshot_json.h"
#include "server/credentials.h"
#include "server/service_data.h"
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
  std::string_view meta;
  bool operatorIsMember;
};

constexpr std::array<DemoStore, 5> DEMO_STORES{{
    {"Marelo Market Milano", "Corso Buenos Aires 33", "Milano", 45.4786, 9.2094, "supermercato", true,
     R"({"hasBaseStation":true,"stationRadio":"online"})", true},
    {"Marelo Market Torino", "Via Roma 120", "Torino", 45.0677, 7.6825, "supermercato", true,
     R"({"hasBaseStation":true,"stationRadio":"offline"})", true},
    {"Marelo Market Bologna", "Via dell'Indipendenza 8", "Bologna", 44.4985, 11.3435, "minimarket", true,
     R"({"hasBaseStation":false,"stationRadio":"never"})", false},
    {"Marelo Market Firenze", "Via dei Calzaiuoli 12", "Firenze", 43.7710, 11.2545, "minimarket", true,
     R"({"hasBaseStation":false,"stationRadio":"never"})", false},
    {"Marelo Market Napoli", "Via Toledo 256", "Napoli", 40.8397, 14.2490, "supermercato", false,
     R"({"hasBaseStation":false,"stationRadio":"never"})", false},
}};

boost::json::object design(std::string_view id, std::string_view name, std::string_view tagType,
                           std::string_view role, std::string_view layoutKey) {
  return {{"id", id}, {"name", name}, {"tagType", tagType}, {"role", role}, {"layoutKey", layoutKey}};
}

boost::json::array demoDesigns() {
  using namespace store;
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
  small.safeMarginPx = 6;
  return {large, small};
}

}  // namespace

bool seedDemoData(ServiceData& data, std::string_view password, std::int64_t nowMs) {
  if (data.userByUsername(std::string(DEMO_OWNER_USERNAME))) return false;
  const auto createdAt = protocol::formatIso8601(nowMs);
  const UserRecord owner{newUuid(), std::string(DEMO_OWNER_USERNAME), "Giulia Marelli", std::nullopt,
                         "Marelo Market S.r.l.", "owner", createdAt};
  const UserRecord member{newUuid(), std::string(DEMO_MEMBER_USERNAME), "Luca Operatore", std::nullopt,
                          std::nullopt, "member", createdAt};
  const auto ownerHash = hashPassword(password);
  const auto memberHash = hashPassword(password);
  const auto designs = std::make_shared<const boost::json::array>(demoDesigns());
  const auto profiles = std::make_shared<const std::vector<store::DeviceProfile>>(demoProfiles());

  Database::Transaction transaction(data.db());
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
    const auto facts = snapshotFacts(snapshot);
    record.tagCount = facts.tagCount;
    record.productCount = facts.productCount;
    data.insertStore(record, store::writeSnapshotText(snapshot));
    if (demo.operatorIsMember) data.addMember(record.id, member.id);
  }
  transaction.commit();
  return true;
}

}  // namespace lumaro::server
