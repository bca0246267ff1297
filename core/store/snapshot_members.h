// Reading and writing the items of a snapshot's lists: products (with the
// migration's product rules), departments and labels (kept as stored).
#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>

#include "core/store/snapshot.h"

namespace lumaro::store {

// A product with exactly the members the snapshot keeps: `id` (a missing or
// empty one becomes newId("prod", nowMs)), `name`, `ean`, `price`, `img`,
// `brand`, `internalCode` as stored, `priceOriginal` (stored, else `price`),
// `priceChangedAt` when not empty, `preferredDeviceType` trimmed when not
// blank, `priceType` when "promo" or "default", and `attributes` when it is
// an object with at least one member. A text member stored as a number keeps
// the number's digits; one stored as anything else counts as missing.
Product migrateProduct(const boost::json::object& stored, std::int64_t nowMs);

// Kept as stored: a known member with a string value is typed, everything
// else stays in `extra` (a label's null `productId` reads as no product).
Reparto repartoFromJson(const boost::json::object& stored);
EslTag eslTagFromJson(const boost::json::object& stored);

// Members in the snapshot's order; `extra` after the typed members.
boost::json::value productToJson(const Product& product);
boost::json::value repartoToJson(const Reparto& reparto);
boost::json::value eslTagToJson(const EslTag& tag);

}  // namespace lumaro::store
