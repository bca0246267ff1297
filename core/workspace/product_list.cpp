/*
 * Flattens a store snapshot into rows, prepares one search text per row, then filters the rows and
 * derives what each one shows. Both constructors call index() first, which takes a share of the
 * snapshot's parts and fills entries_, and then push one text per entry, so a row number addresses
 * entries_ and searchTexts_ alike. visibleRows returns such row numbers, which are meaningful only
 * for the ListProducts they came from. The other functions keep nothing between calls and work on
 * the entry, product, filter or snapshot passed in.
 */
#include "core/workspace/product_list.h"

#include <unordered_map>
#include <unordered_set>

#include "core/store/case_fold.h"
#include "core/store/design_templates.h"
#include "core/store/price.h"

namespace lumaro::workspace {
namespace {

using store::trimWhitespace;

// The space between parts stops the end of one field and the start of the next from reading as one
// word: brand "AB" and EAN "12" become "ab 12", which "b12" does not find. An empty part still
// adds its space. The folding must stay the same as in searchKey, or the comparison in visibleRows
// fails.
std::string searchTextOf(const ListEntry& entry) {
  const store::Product& product = *entry.product;
  const std::string_view code = entry.tag ? std::string_view(*entry.tag->eslCode) : std::string_view();
  std::string text(*product.name);
  for (const std::string_view part : {std::string_view(*product.brand), std::string_view(*product.ean),
                                      std::string_view(*product.internalCode), code, repartoLabelOf(entry)}) {
    text += ' ';
    text += part;
  }
  return store::foldCase(text);
}

}  // namespace

ListProducts::ListProducts(const store::StoreSnapshot& snapshot) {
  index(snapshot);
  searchTexts_.reserve(entries_.size());
  for (const ListEntry& entry : entries_) searchTexts_.push_back(searchTextOf(entry));
}

ListProducts::ListProducts(const store::StoreSnapshot& snapshot, const ListProducts& previous) {
  index(snapshot);
  // These are pointer comparisons. Each text also holds a label code and a department label, so a
  // new labels or departments vector voids every old text. The size test keeps
  // previous.entries_[row] within bounds below; one product added or removed therefore prepares
  // all texts again.
  const bool sameSurroundings = previous.tags_ == tags_ && previous.repartos_ == repartos_ &&
                                previous.entries_.size() == entries_.size();
  searchTexts_.reserve(entries_.size());
  for (std::size_t row = 0; row < entries_.size(); ++row) {
    const ListEntry& entry = entries_[row];
    // sameSurroundings has to come first, since it guards the index into the previous entries. The
    // department id is compared by value because the two snapshots may hold separate maps, and
    // because it is part of the text when the department has no label.
    const bool unchanged = sameSurroundings && previous.entries_[row].product == entry.product &&
                           *previous.entries_[row].repartoId == *entry.repartoId;
    searchTexts_.push_back(unchanged ? previous.searchTexts_[row] : searchTextOf(entry));
  }
}

bool ListProducts::indexes(const store::StoreSnapshot& snapshot) const {
  // Equal content in a new allocation counts as changed. Holding the shared pointers also means no
  // newer part can reuse these addresses while this object lives.
  return products_ == snapshot.productsByReparto && repartos_ == snapshot.repartos && tags_ == snapshot.eslTags;
}

void ListProducts::index(const store::StoreSnapshot& snapshot) {
  // Taken before anything is looked up: the entries and both maps below point into these parts
  // rather than copying from them.
  products_ = snapshot.productsByReparto;
  repartos_ = snapshot.repartos;
  tags_ = snapshot.eslTags;

  std::unordered_map<std::string_view, const store::Reparto*> repartoById;
  if (repartos_) {
    // try_emplace keeps the first department when an id is repeated.
    for (const store::Reparto& reparto : *repartos_) repartoById.try_emplace(*reparto.id, &reparto);
  }
  std::unordered_map<std::string_view, const store::EslTag*> tagByProduct;
  if (tags_) {
    for (const store::EslTag& tag : *tags_) {
      // Unbound labels are skipped, and the first label wins when several name the same product.
      if (tag.productId) tagByProduct.try_emplace(*tag.productId, &tag);
    }
  }
  if (!products_) return;
  for (const auto& [repartoId, list] : *products_) {
    if (!list) continue;
    const auto reparto = repartoById.find(repartoId);
    const store::Reparto* department = reparto == repartoById.end() ? nullptr : reparto->second;
    for (const store::ProductPtr& product : *list) {
      const auto tag = tagByProduct.find(product->id);
      // The key's address is stored, not a copy, so the entry depends on products_ staying alive.
      entries_.push_back({product, &repartoId, department, tag == tagByProduct.end() ? nullptr : tag->second});
    }
  }
}

std::string_view repartoLabelOf(const ListEntry& entry) {
  // Only an empty label falls back to the id; one made of spaces is returned as it is.
  if (entry.reparto && entry.reparto->label && !entry.reparto->label->empty()) return *entry.reparto->label;
  return *entry.repartoId;
}

std::string_view repartoIconOf(const ListEntry& entry) {
  const std::string_view icon = entry.reparto ? trimWhitespace(*entry.reparto->icon) : std::string_view();
  return icon.empty() ? DEFAULT_REPARTO_ICON : icon;
}

std::string searchKey(std::string_view search) { return store::foldCase(trimWhitespace(search)); }

bool asksForTheSameRows(const ListFilter& a, const ListFilter& b) {
  return searchKey(a.search) == searchKey(b.search) && a.ultimiCambiMode == b.ultimiCambiMode &&
         a.assignMode == b.assignMode;
}

bool narrowsRows(const ListFilter& filter) {
  // Assign mode cancels the Ultimi cambi filter, the same condition visibleRows uses for
  // recentOnly.
  return !searchKey(filter.search).empty() || (filter.ultimiCambiMode && !filter.assignMode);
}

std::vector<std::uint32_t> visibleRows(const ListProducts& products, const store::EnqueuedPrices* enqueued,
                                       const ListFilter& filter, const UltimiCambiWindow& window) {
  const std::string key = searchKey(filter.search);
  const bool recentOnly = filter.ultimiCambiMode && !filter.assignMode;
  std::vector<std::uint32_t> rows;
  for (std::size_t row = 0; row < products.size(); ++row) {
    const store::Product& product = *products.entries()[row].product;
    // Focus exempts a row from this test only; the search below still applies to it.
    if (recentOnly && product.id != filter.focusedPriceProductId && !isUltimiCambiRow(product, enqueued, window)) {
      continue;
    }
    if (!key.empty() && products.searchText(row).find(key) == std::string::npos) continue;
    rows.push_back(static_cast<std::uint32_t>(row));
  }
  return rows;
}

RowState rowStateOf(std::string_view productId, const store::EnqueuedPrices* enqueued, const PriceEdits& edits) {
  // Tested first, so a product that is both queued and edited shows as Enqueued.
  if (enqueued && enqueued->contains(productId)) return RowState::Enqueued;
  if (edits.list.contains(productId)) return RowState::Pending;
  return RowState::Plain;
}

std::string_view originalPriceOf(const store::Product& product) {
  return product.priceOriginal ? *product.priceOriginal : *product.price;
}

std::string_view shownPriceOf(const store::Product& product, const std::string* listEdit) {
  // A null edit means there is none, while an edit emptied by the user is shown as empty text and
  // does not fall back to the price.
  return listEdit ? std::string_view(*listEdit) : std::string_view(*product.price);
}

std::string ultimoPrezzoText(const store::Product& product, std::string_view shownPrice) {
  const std::string_view original = originalPriceOf(product);
  if (store::pricesAreEqual(shownPrice, original)) return "—";
  return "€ " + store::stripEuroSuffix(original);
}

bool priceFieldChanged(RowState state, std::string_view shownPrice, std::string_view originalPrice) {
  // This compares text, not amounts: "1,5" against "1,50" counts as changed. Enqueued and plain
  // rows are never marked.
  return state == RowState::Pending && trimWhitespace(shownPrice) != trimWhitespace(originalPrice);
}

bool priceFieldInvalid(std::string_view shownPrice) {
  // A blank field is not invalid, so clearing it raises no mark.
  return !trimWhitespace(shownPrice).empty() && !store::parsePriceStrict(shownPrice).ok;
}

std::string shownDeviceType(const ListEntry& entry, std::string_view draftedType) {
  // A bound label decides the type, and any draft for the product is then ignored.
  if (entry.tag) return store::normalizeTagType(*entry.tag->deviceType);
  if (!trimWhitespace(draftedType).empty()) return store::normalizeTagType(draftedType);
  return store::normalizeTagType(*entry.product->preferredDeviceType);
}

std::string productListHeader(std::size_t shown, std::size_t total, bool narrowed) {
  // The fraction appears whenever the rows are narrowed, even if all match: "16/16".
  const std::string count = narrowed ? std::to_string(shown) + "/" + std::to_string(total) : std::to_string(total);
  return "Nome prodotto (" + count + ")";
}

std::string emptyProductListText(std::size_t total, bool hasSearch) {
  // The order matters: an empty store is reported as such even during a search, and the last text
  // is reached only without one.
  if (total == 0) return "Nessun prodotto nel negozio";
  if (hasSearch) return "Nessun prodotto corrisponde alla ricerca";
  return "Nessun cambio di prezzo oggi";
}

std::vector<ListOption> repartoOptions(const store::StoreSnapshot& snapshot) {
  std::vector<ListOption> options;
  // Views suffice here because they point into the snapshot's own strings, which outlive this
  // call.
  std::unordered_set<std::string_view> listed;
  if (snapshot.repartos) {
    for (const store::Reparto& reparto : *snapshot.repartos) {
      const std::string_view id = *reparto.id;
      if (id.empty() || !listed.insert(id).second) continue;
      const std::string_view label = *reparto.label;
      options.push_back({std::string(id), std::string(label.empty() ? id : label)});
    }
  }
  if (snapshot.productsByReparto) {
    for (const auto& [id, list] : *snapshot.productsByReparto) {
      // A department already listed above keeps its label; only ids missing from that list are
      // added.
      if (id.empty() || !listed.insert(id).second) continue;
      options.push_back({id, id});
    }
  }
  return options;
}

std::vector<ListOption> deviceTypeOptions(const store::StoreSnapshot& snapshot,
                                          const std::vector<std::string>& enabledTypes) {
  std::vector<ListOption> options;
  std::unordered_set<std::string> listed;
  // Types arrive already normalised, so two spellings with the same normal form give one option.
  const auto add = [&](const std::string& type) {
    if (listed.insert(type).second) options.push_back({type, type});
  };
  for (const std::string& type : enabledTypes) add(store::normalizeTagType(type));
  if (snapshot.eslTags) {
    for (const store::EslTag& tag : *snapshot.eslTags) add(store::normalizeTagType(*tag.deviceType));
  }
  if (snapshot.productsByReparto) {
    for (const auto& [id, list] : *snapshot.productsByReparto) {
      if (!list) continue;
      for (const store::ProductPtr& product : *list) add(store::normalizeTagType(*product->preferredDeviceType));
    }
  }
  return options;
}

}  // namespace lumaro::workspace
