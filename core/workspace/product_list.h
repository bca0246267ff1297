// The product list's rules: which products are rows (the Ultimi cambi filter
// and the search), what each row shows, and the texts around the table. The
// list is built once per snapshot (ListProducts) so that a search over a
// large store only compares prepared texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/snapshot.h"
#include "core/workspace/price_edits.h"
#include "core/workspace/ultimi_cambi.h"

namespace lumaro::workspace {

inline constexpr int ROW_HEIGHT = 60;
// Rows drawn beyond the visible ones, above and below.
inline constexpr int LIST_OVERSCAN_ROWS = 8;
inline constexpr std::string_view DEFAULT_REPARTO_ICON = "📦";

// One product of the store with what the list looks up for it.
struct ListEntry {
  store::ProductPtr product;
  const std::string* repartoId = nullptr;   // its key in the products-by-reparto map
  const store::Reparto* reparto = nullptr;  // the department with that id, when listed
  const store::EslTag* tag = nullptr;       // the first label bound to it
};

// Every product in the store's order (departments in map order), with its
// search text: name, brand, EAN, internal code, the bound label's code and
// the department's label joined by single spaces, case-folded.
class ListProducts {
 public:
  explicit ListProducts(const store::StoreSnapshot& snapshot);
  // The texts of `previous` are reused for the products it shares with this
  // snapshot, when the labels and departments are the same parts: a typed
  // price then prepares one text, not the whole store's.
  ListProducts(const store::StoreSnapshot& snapshot, const ListProducts& previous);

  // Whether it was built from these very parts (a changed snapshot has new ones).
  bool indexes(const store::StoreSnapshot& snapshot) const;
  const std::vector<ListEntry>& entries() const { return entries_; }
  const std::string& searchText(std::size_t row) const { return searchTexts_[row]; }
  std::size_t size() const { return entries_.size(); }

 private:
  void index(const store::StoreSnapshot& snapshot);
  // Keeps alive what the entries point into.
  std::shared_ptr<const store::ProductsByReparto> products_;
  std::shared_ptr<const std::vector<store::Reparto>> repartos_;
  std::shared_ptr<const std::vector<store::EslTag>> tags_;
  std::vector<ListEntry> entries_;
  std::vector<std::string> searchTexts_;
};

// The department label shown for an entry: its label, else its id.
std::string_view repartoLabelOf(const ListEntry& entry);
// The department icon trimmed, else "📦".
std::string_view repartoIconOf(const ListEntry& entry);

struct ListFilter {
  std::string search;  // as typed
  bool ultimiCambiMode = false;
  bool assignMode = false;
  // The product whose price field has the focus: a row being typed in never vanishes.
  std::string focusedPriceProductId;
};

// The search as compared: trimmed and case-folded; empty for no search.
std::string searchKey(std::string_view search);
// Whether two filters ask for the same rows (the same search, modes): a
// changed focus alone does not ask for other rows.
bool asksForTheSameRows(const ListFilter& a, const ListFilter& b);
// Whether the filter narrows the rows (a search, or the Ultimi cambi mode outside assign mode).
bool narrowsRows(const ListFilter& filter);

// The positions in `products` of the rows, in store order.
std::vector<std::uint32_t> visibleRows(const ListProducts& products, const store::EnqueuedPrices* enqueued,
                                       const ListFilter& filter, const UltimiCambiWindow& window);

enum class RowState { Plain, Pending, Enqueued };
RowState rowStateOf(std::string_view productId, const store::EnqueuedPrices* enqueued, const PriceEdits& edits);

// The label's price before the change: `priceOriginal`, else `price`.
std::string_view originalPriceOf(const store::Product& product);
// The price shown: the list's edit, else `price`.
std::string_view shownPriceOf(const store::Product& product, const std::string* listEdit);
// "Ultimo prezzo": "€ " and the original price without its euro suffix when the
// shown price differs from it; else "—".
std::string ultimoPrezzoText(const store::Product& product, std::string_view shownPrice);
// The price field is marked while the row is pending and its text differs
// from the original price's (both trimmed).
bool priceFieldChanged(RowState state, std::string_view shownPrice, std::string_view originalPrice);
// A typed price the send would refuse.
bool priceFieldInvalid(std::string_view shownPrice);

// The device type a row shows: the label's type, else the type drafted for the
// product, else its preferred type; normalised.
std::string shownDeviceType(const ListEntry& entry, std::string_view draftedType);

// "Nome prodotto (16)", or "Nome prodotto (2/16)" while the rows are narrowed.
std::string productListHeader(std::size_t shown, std::size_t total, bool narrowed);
// The text of an empty table.
std::string emptyProductListText(std::size_t total, bool hasSearch);

// A choice of a picker: the value committed and the label shown.
struct ListOption {
  std::string value;
  std::string label;
  friend bool operator==(const ListOption&, const ListOption&) = default;
};
// Every department with a non-empty id, then every department id of the
// products map not among them (labelled by its id), unsorted: the caller
// sorts them by label in Italian collation.
std::vector<ListOption> repartoOptions(const store::StoreSnapshot& snapshot);
// The enabled device types, then, in order of appearance, every label's and
// every product's preferred type (normalised) not yet listed.
std::vector<ListOption> deviceTypeOptions(const store::StoreSnapshot& snapshot,
                                          const std::vector<std::string>& enabledTypes);

enum class SelectAllState { Disabled, Unchecked, Mixed, Checked };
template <class IsSelected>
SelectAllState selectAllState(std::size_t visible, IsSelected isSelected) {
  if (visible == 0) return SelectAllState::Disabled;
  std::size_t selected = 0;
  for (std::size_t row = 0; row < visible; ++row) selected += isSelected(row) ? 1 : 0;
  if (selected == 0) return SelectAllState::Unchecked;
  return selected == visible ? SelectAllState::Checked : SelectAllState::Mixed;
}

}  // namespace lumaro::workspace
