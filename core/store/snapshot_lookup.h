// A snapshot's products and labels found by product id. The workspace asks
// for a product, its department or its label many times between two changes
// of a large store, so the answers come from indexes built once per snapshot.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/flat_index.h"
#include "core/store/snapshot.h"

namespace lumaro::store {

class SnapshotLookup {
 public:
  // Keeps the parts it indexes alive, so the pointers it hands out stay valid
  // for as long as the lookup lives.
  explicit SnapshotLookup(const StoreSnapshot& snapshot);

  // Whether it was built from these very parts (a changed snapshot has new ones).
  bool indexes(const StoreSnapshot& snapshot) const;

  // The first product with this id, departments in map order; nullptr when none.
  const Product* product(std::string_view productId) const;
  // The department whose list holds that product; nullptr when none.
  const std::string* repartoIdOf(std::string_view productId) const;
  // The first label bound to the product; nullptr when none.
  const EslTag* tagFor(std::string_view productId) const;

 private:
  struct Placed {
    const std::string* repartoId;
    const Product* product;
  };
  const Placed* placed(std::string_view productId) const;

  std::shared_ptr<const ProductsByReparto> products_;
  std::shared_ptr<const std::vector<EslTag>> tags_;
  std::vector<Placed> placed_;
  FlatIndex<std::uint32_t> productIndex_;  // product id → position in placed_
  FlatIndex<std::uint32_t> tagIndex_;      // bound product id → position in tags_
};

}  // namespace lumaro::store
