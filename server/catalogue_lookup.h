// Lookups over one snapshot's catalogue that the server-side features share.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/store/snapshot.h"

namespace lumaro::server {

struct ProductEntry {
  const store::Product* product = nullptr;
  std::string repartoId;
};

// Keyed by id and by trimmed EAN; the first product wins, departments in map order.
// Keeps the snapshot (its parts are shared, not copied) so the entries stay valid.
struct CatalogueLookup {
  explicit CatalogueLookup(store::StoreSnapshot snapshot);

  const ProductEntry* byId(const std::string& id) const;
  const ProductEntry* byEan(const std::string& ean) const;
  bool hasLabel(const std::string& productId) const { return labelled_.contains(productId); }
  // The department's label; empty for "Nessun reparto" or an unknown id.
  std::string repartoLabel(const std::string& repartoId) const;

 private:
  store::StoreSnapshot snapshot_;
  std::unordered_map<std::string, ProductEntry> byId_;
  std::unordered_map<std::string, ProductEntry> byEan_;
  std::unordered_set<std::string> labelled_;
  std::unordered_map<std::string, std::string> repartoLabels_;
};

}  // namespace lumaro::server
