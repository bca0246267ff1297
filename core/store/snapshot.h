// The store snapshot: all the data of one store that the client edits, as one
// immutable value. Heavy members are shared, read-only parts, so a change
// builds a new snapshot that shares everything it did not touch.
#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/plan/store_plan.h"
#include "core/store/optional_text.h"
#include "core/store/ordered_map.h"
#include "core/store/queued_cents.h"

namespace lumaro::store {

inline constexpr std::int64_t SNAPSHOT_VERSION = 1;
// The external template number assumed when neither a template nor the store names one.
inline constexpr std::int64_t DEFAULT_EXTERNAL_TEMPLATE_ID = 815;
inline constexpr std::string_view DEFAULT_STORE_NAME = "Negozio";
inline constexpr std::string_view DEFAULT_STORE_PLAN_NAME = "Piano";
// What callers show when a stored snapshot cannot be read at all.
inline constexpr std::string_view INVALID_SNAPSHOT_MESSAGE = "Snapshot negozio non valido";

// One product of the catalogue. Text members that the store did not give stay
// absent and are written back absent.
struct Product {
  std::string id;
  OptionalText name;
  OptionalText ean;
  OptionalText price;  // display string, "3,49 €"
  OptionalText img;    // image URL or data URL
  OptionalText brand;
  OptionalText internalCode;
  OptionalText priceOriginal;                     // the price before the pending change
  OptionalText priceChangedAt;                    // ISO-8601; never empty
  OptionalText preferredDeviceType;               // trimmed; never blank
  OptionalText priceType;                         // "promo" or "default"
  std::optional<boost::json::object> attributes;  // as received; never empty

  friend bool operator==(const Product&, const Product&) = default;
};

// One department. Kept as stored: a known member whose stored value is not a
// string stays in `extra` under its own name, with every unknown member.
struct Reparto {
  OptionalText id;  // "" is the department "Nessun reparto"
  OptionalText label;
  OptionalText icon;
  boost::json::object extra;

  friend bool operator==(const Reparto&, const Reparto&) = default;
};

// One electronic shelf label, kept as stored like Reparto. `productId` is
// written as null when the label shows no product.
struct EslTag {
  OptionalText id;
  OptionalText eslCode;
  OptionalText productId;
  OptionalText deviceType;
  OptionalText templateName;  // member `template`
  OptionalText designTemplateId;
  OptionalText layoutKey;
  boost::json::object extra;

  friend bool operator==(const EslTag&, const EslTag&) = default;
};

// The technical description of one tag type.
struct DeviceProfile {
  std::string tagType;
  double width = 1;
  double height = 1;
  std::string colorMode = "bwry";
  double bpp = 2;
  std::string scanOrder = "columnUp";
  std::string bitOrder = "msbFirst";
  std::vector<double> packetHeader;  // whole numbers
  std::string bleWriteService;
  double safeMarginPx = 8;

  friend bool operator==(const DeviceProfile&, const DeviceProfile&) = default;
};

// A label template of the legacy list; members other than the four typed ones
// are kept as stored in `extra`.
struct EslTemplate {
  OptionalText id;
  std::string name;
  std::int64_t externalTemplateId = DEFAULT_EXTERNAL_TEMPLATE_ID;
  std::string tagType;
  boost::json::object extra;

  friend bool operator==(const EslTemplate&, const EslTemplate&) = default;
};

// Product id → cents sent to the queue and not yet written to the label.
using EnqueuedPrices = InsertionOrderedMap<QueuedCents>;

// Products are shared one by one: a change to a few products of a large list
// copies only those products and the list's pointers.
using ProductPtr = std::shared_ptr<const Product>;
using ProductList = std::vector<ProductPtr>;
using ProductListPtr = std::shared_ptr<const ProductList>;
// Department id → its products; the empty id holds the products without a department.
// Its == tells whether two maps share the same lists; sameProducts compares what they hold.
using ProductsByReparto = InsertionOrderedMap<ProductListPtr>;

bool sameProducts(const ProductsByReparto& a, const ProductsByReparto& b);

// The products as a list, each one shared.
ProductList shareProducts(std::vector<Product> products);

struct StoreSnapshot {
  std::string storeId;
  std::string storeName{DEFAULT_STORE_NAME};
  std::string storePlan{DEFAULT_STORE_PLAN_NAME};
  std::optional<std::string> storeAvatarUrl;
  std::optional<std::int64_t> templateId;  // positive
  plan::StorePlanPtr plan;
  std::shared_ptr<const std::vector<Reparto>> repartos;
  std::shared_ptr<const ProductsByReparto> productsByReparto;
  std::shared_ptr<const std::vector<EslTag>> eslTags;
  std::shared_ptr<const boost::json::array> designTemplates;  // exactly as received
  std::shared_ptr<const std::vector<DeviceProfile>> deviceProfiles;
  std::shared_ptr<const std::vector<EslTemplate>> eslTemplates;
  // Null when the queue is empty, and then absent from every JSON form the
  // program or the tool writes (stored, wire, tool output): one rule whether
  // the queue was emptied by an edit, a batch, a merge or a migration.
  std::shared_ptr<const EnqueuedPrices> enqueuedPrices;
  std::string updatedAt;                                 // ISO-8601

  // Compares contents, not which parts are shared. A missing part equals an empty one.
  friend bool operator==(const StoreSnapshot& a, const StoreSnapshot& b);
};

// A snapshot with every part present and empty: a start for builders.
StoreSnapshot emptySnapshot();

// The first product with this id: in the hinted department first, then in
// every department in map order. Linear; batches go through SnapshotDraft.
const Product* findProductIn(const StoreSnapshot& snapshot, std::string_view productId,
                             std::optional<std::string_view> repartoHint = std::nullopt);

}  // namespace lumaro::store
