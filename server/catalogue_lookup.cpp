/*
 * Indexes one snapshot in the constructor, so that later lookups by product id, EAN or department
 * are a single hash search. The entries point at products that snapshot_ keeps alive, so a pointer
 * from byId or byEan must not be used after the lookup is gone.
 */
#include "server/catalogue_lookup.h"

#include "core/store/price.h"

namespace lumaro::server {

CatalogueLookup::CatalogueLookup(store::StoreSnapshot kept) : snapshot_(std::move(kept)) {
  // The parameter has been moved from by now; the indexes must be built from the member.
  const auto& snapshot = snapshot_;
  if (snapshot.productsByReparto) {
    for (const auto& [repartoId, products] : snapshot.productsByReparto->entries()) {
      if (!products) continue;
      for (const auto& shared : *products) {
        const store::Product& product = *shared;
        const ProductEntry entry{&product, repartoId};
        byId_.try_emplace(product.id, entry);
        if (product.ean) {
          const std::string ean(store::trimWhitespace(*product.ean));
          // Blank EANs stay out, else unrelated products would share the empty key.
          if (!ean.empty()) byEan_.try_emplace(ean, entry);
        }
      }
    }
  }
  if (snapshot.eslTags) {
    for (const auto& tag : *snapshot.eslTags) {
      // The tag's word is enough: the product need not exist in the catalogue.
      if (tag.productId) labelled_.insert(*tag.productId);
    }
  }
  if (snapshot.repartos) {
    for (const auto& reparto : *snapshot.repartos) {
      if (reparto.id && reparto.label) repartoLabels_.try_emplace(*reparto.id, *reparto.label);
    }
  }
}

const ProductEntry* CatalogueLookup::byId(const std::string& id) const {
  const auto found = byId_.find(id);
  return found == byId_.end() ? nullptr : &found->second;
}

const ProductEntry* CatalogueLookup::byEan(const std::string& ean) const {
  const auto found = byEan_.find(ean);
  return found == byEan_.end() ? nullptr : &found->second;
}

std::string CatalogueLookup::repartoLabel(const std::string& repartoId) const {
  const auto found = repartoLabels_.find(repartoId);
  return found == repartoLabels_.end() || repartoId.empty() ? std::string() : found->second;
}

}  // namespace lumaro::server
