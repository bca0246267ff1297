// A new store's snapshot, optionally with the demo catalogue.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/store/snapshot.h"

namespace lumaro::store {

struct DefaultSnapshotOptions {
  bool loadDemoData = false;
};

// One row of the demo catalogue; `group` is the department id.
struct DemoProductRow {
  std::string_view group;
  std::string_view name;
  std::string_view eslCode;
  std::string_view ean;
  std::string_view price;
};

inline constexpr std::array<DemoProductRow, 16> DEMO_CATALOG{{
    {"produce", "POMODORI SECCHI", "ESL-1042", "8051277182755", "3,49 €"},
    {"produce", "MELANZANE GRIGLIATE", "ESL-1043", "8051277182762", "2,89 €"},
    {"produce", "PEPERONI MISTI", "ESL-1044", "8051277182779", "4,19 €"},
    {"produce", "ZUCCHINE TRIFOLATE", "ESL-1045", "8051277182786", "2,59 €"},
    {"bakery", "PANE INTEGRALE", "ESL-2011", "8001234567890", "1,99 €"},
    {"bakery", "FOCACCIA ROSMARINO", "ESL-2012", "8001234567891", "2,49 €"},
    {"bakery", "CROISSANT BURRO", "ESL-2013", "8001234567892", "1,29 €"},
    {"alcohol", "VINO ROSSO DOC", "ESL-3011", "8001234567901", "6,99 €"},
    {"alcohol", "BIRRA ARTIGIANALE", "ESL-3012", "8001234567902", "2,79 €"},
    {"soft-drinks", "COLA 1,5L", "ESL-3021", "8001234567911", "1,49 €"},
    {"soft-drinks", "ARANCIATA 1L", "ESL-3022", "8001234567912", "1,29 €"},
    {"water", "ACQUA NATURALE 1,5L", "ESL-3031", "8001234567921", "0,35 €"},
    {"water", "ACQUA FRIZZANTE 1L", "ESL-3032", "8001234567922", "0,45 €"},
    {"dairy", "LATTE INTERO 1L", "ESL-3041", "8001234567931", "1,19 €"},
    {"dairy", "MOZZARELLA FIOR DI LATTE", "ESL-3042", "8001234567932", "2,99 €"},
    {"default", "PRODOTTO DEMO", "ESL-0001", "8000000000001", "0,00 €"},
}};

// Demo product pictures live on the maker's site, one per EAN.
inline constexpr std::string_view DEMO_IMAGE_BASE_URL = "https://lumaro.it/demo/prodotti/";

struct DemoCatalog {
  ProductsByReparto productsByReparto;
  std::vector<EslTag> eslTags;
};

// Every row, in table order, becomes a product (newId "prod") in its group's
// department and a label (newId "tag") bound to it with the default type and design.
DemoCatalog buildDemoCatalog(std::int64_t nowMs);

// Departments "Nessun reparto" only, the sample plan, no products or labels
// unless loadDemoData, empty designs, profiles and templates, no queue,
// `updatedAt` now.
StoreSnapshot createDefaultSnapshot(std::string_view storeId, std::string_view storeName, std::string_view planName,
                                    const DefaultSnapshotOptions& options, std::int64_t nowMs);

}  // namespace lumaro::store
