/*
 * Feeds a product list view with rows that a worker thread filters and the UI thread applies. A
 * change to the snapshot, the filter or the Ultimi cambi mode ends in refresh, which runs one pass
 * at a time and folds later requests into a following one. A pass yields a product list and row
 * positions, and the result is either merged into the present rows or swapped in by a model reset.
 * Rows are raw pointers into the held product list, so the two must change together. Selection and
 * device type drafts are kept by product id and so outlive the rows.
 */
#include "app/workspace/product_list_model.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qcoro/qcorofuture.h>
#include <utility>

#include "app/service/text_conversion.h"
#include "app/workspace/local_calendar.h"
#include "app/workspace/reparto_choices.h"
#include "app/workspace/workspace_controller.h"
#include "core/store/price.h"
#include "core/workspace/device_types.h"
#include "core/workspace/esl_tags.h"
#include "core/workspace/product_form.h"

namespace lumaro::app::workspace {

namespace lw = lumaro::workspace;

namespace {

std::vector<views::Option> optionsOf(const std::vector<lw::ListOption>& options) {
  std::vector<views::Option> out;
  out.reserve(options.size());
  for (const auto& option : options) out.push_back({toQString(option.value), toQString(option.label), {}});
  return out;
}

// Without device profiles the enabled list is empty, but the options are still worked out from the
// snapshot.
std::vector<views::Option> deviceTypeChoices(const lumaro::store::StoreSnapshot& snapshot) {
  const auto& profiles = snapshot.deviceProfiles;
  const auto enabled = profiles ? lw::getEnabledDeviceTypes("", *profiles) : std::vector<std::string>();
  return optionsOf(lw::deviceTypeOptions(snapshot, enabled));
}

}  // namespace

// What one filter pass reads and makes: values and shared immutable parts
// only, so the worker thread touches nothing the UI thread changes.
struct ProductListModel::Pass {
  lumaro::store::StoreSnapshot snapshot;
  std::shared_ptr<const lw::ListProducts> previous;
  lw::ListFilter filter;
  // Read once on the UI thread, so every row of the pass is measured against the same moment.
  std::int64_t nowMs = 0;

  struct Result {
    std::shared_ptr<const lw::ListProducts> products;
    // Indexes into the entries of `products` above; they mean nothing against another product
    // list.
    std::vector<std::uint32_t> positions;
    // Made again only with a changed snapshot.
    std::optional<std::vector<views::Option>> repartos;
    std::optional<std::vector<views::Option>> deviceTypes;
  };
  // Runs on the worker. A filter change alone reuses the previous product list and computes just
  // the positions; a list that does not index this snapshot is built again together with both
  // option lists.
  Result run() const {
    Result result;
    if (previous && previous->indexes(snapshot)) {
      result.products = previous;
    } else {
      result.products = previous ? std::make_shared<const lw::ListProducts>(snapshot, *previous)
                                 : std::make_shared<const lw::ListProducts>(snapshot);
      // Filled only in this branch: an empty optional tells runPasses to leave the existing
      // options as they are.
      result.repartos = repartoChoices(snapshot, RepartoLabels::Plain);
      result.deviceTypes = deviceTypeChoices(snapshot);
    }
    const lw::UltimiCambiWindow window(nowMs, systemCalendar());
    result.positions = lw::visibleRows(*result.products, snapshot.enqueuedPrices.get(), filter, window);
    return result;
  }
};

ProductListModel::ProductListModel(QObject* parent) : QAbstractListModel(parent) {}

ProductListModel::~ProductListModel() = default;

WorkspaceController* ProductListModel::workspace() const { return workspace_; }

// The first workspace that has a provider is kept for good; null, a workspace without a provider
// and later calls are ignored. tasks_ is made before the first refresh because refresh starts its
// work there.
void ProductListModel::setWorkspace(WorkspaceController* workspace) {
  if (workspace_ || !workspace || !workspace->provider()) return;
  workspace_ = workspace;
  tasks_ = std::make_unique<service::OwnedTasks>(workspace->provider()->log());
  connect(workspace->provider(), &store::StoreDataProvider::snapshotChanged, this, &ProductListModel::refresh);
  connect(workspace->ultimiCambi(), &UltimiCambi::changed, this, [this] {
    filter_.ultimiCambiMode = workspace_->ultimiCambi()->ultimiCambiMode();
    refresh();
  });
  // A change in the price queue repaints the rows without a filter pass, since edits are read in
  // data() and are not part of a pass.
  connect(workspace->priceQueue(), &PriceEnqueue::changed, this, &ProductListModel::rowsDataChanged);
  emit workspaceChanged();
  refresh();
}

// The text is stored even before a workspace is set; refresh then does nothing, and the one at the
// end of setWorkspace picks the filter up.
void ProductListModel::setSearchText(const QString& text) {
  std::string search = text.toStdString();
  if (search == filter_.search) return;
  filter_.search = std::move(search);
  emit filterChanged();
  refresh();
}

void ProductListModel::setAssignMode(bool on) {
  if (on == filter_.assignMode) return;
  filter_.assignMode = on;
  emit filterChanged();
  refresh();
}

void ProductListModel::setFocusedPriceProductId(const QString& productId) {
  std::string id = productId.toStdString();
  if (id == filter_.focusedPriceProductId) return;
  filter_.focusedPriceProductId = std::move(id);
  emit filterChanged();
  // Only the Ultimi cambi filter keeps the focused row; leaving the field may drop it.
  if (filter_.ultimiCambiMode) refresh();
}

// Null until a workspace is set and its provider holds a snapshot, so callers must check. The
// pointer refers into the provider and is not kept across the await in runPasses.
const lumaro::store::StoreSnapshot* ProductListModel::snapshot() const {
  if (!workspace_ || !workspace_->provider()) return nullptr;
  const auto& snapshot = workspace_->provider()->snapshot();
  return snapshot ? &*snapshot : nullptr;
}

// ---- filter passes --------------------------------------------------------------------------------

void ProductListModel::refresh() {
  if (!snapshot()) return;
  if (running_) {
    // However many requests arrive during a pass, they collapse into one flag and lead to one more
    // pass with the latest state.
    again_ = true;
    return;
  }
  // Set before the coroutine starts, so a refresh triggered by the signal below is queued instead
  // of starting a second one.
  running_ = true;
  emit filteringChanged();
  tasks_->start(runPasses(), QStringLiteral("Lista prodotti"));
}

QCoro::Task<void> ProductListModel::runPasses() {
  // The model can be destroyed while the worker runs, and this guard outlives it in the
  // coroutine's frame.
  const QPointer<ProductListModel> self(this);
  do {
    // Cleared before the inputs are read: a change that comes during the await sets it again and
    // forces another round, while one made earlier is already in this pass.
    again_ = false;
    const auto* current = snapshot();
    if (!current) break;
    // A copy, because filter_ may change during the await; the result must be judged and recorded
    // under the filter it was made with.
    const lw::ListFilter filter = filter_;
    Pass pass{*current, products_, filter, workspace_->ultimiCambi()->filterNowMs()};
    auto future = QtConcurrent::run([pass = std::move(pass)] { return pass.run(); });
    Pass::Result result = co_await std::move(future);
    // Nothing of the model may be touched once it is gone, not even running_.
    if (!self) co_return;
    if (result.repartos) repartoOptions_.setOptions(std::move(*result.repartos));
    if (result.deviceTypes) deviceTypeOptions_.setOptions(std::move(*result.deviceTypes));
    // The same question asked again, as after a store change, is merged row by row so the view can
    // keep its place; a different question resets the model.
    if (lw::asksForTheSameRows(filter, shownFilter_)) {
      applyRows(std::move(result.products), result.positions);
    } else {
      replaceRows(std::move(result.products), result.positions);
    }
    shownFilter_ = filter;
  } while (again_);
  running_ = false;
  emit filteringChanged();
  emit rowsSettled();
}

// Turns the shown rows into the new ones with the smallest signals it can: removals, then
// insertions, then a layout change if the order still differs. With rows A B C D and new rows A X
// C Y, D and then B are removed, leaving A C; X goes in at 1 and Y at 3.
void ProductListModel::applyRows(std::shared_ptr<const lw::ListProducts> products,
                                 const std::vector<std::uint32_t>& positions) {
  std::vector<const lw::ListEntry*> next;
  next.reserve(positions.size());
  for (const std::uint32_t position : positions) next.push_back(&products->entries()[position]);
  const auto idOf = [](const lw::ListEntry* entry) -> const std::string& { return entry->product->id; };
  const auto sameIds = [&] {
    return std::equal(rows_.begin(), rows_.end(), next.begin(), next.end(),
                      [&](const auto* a, const auto* b) { return idOf(a) == idOf(b); });
  };
  // The old products stay alive until every row points into the new ones.
  const auto previous = std::exchange(products_, std::move(products));

  if (!sameIds()) {
    // These sets borrow the id strings of the entries, which `previous` and products_ keep alive
    // throughout this method.
    std::unordered_set<std::string_view> nextIds;
    nextIds.reserve(next.size());
    for (const auto* entry : next) nextIds.insert(idOf(entry));
    // Rows that went, in ranges from the end.
    for (int last = count() - 1; last >= 0;) {
      if (nextIds.contains(idOf(rows_[static_cast<std::size_t>(last)]))) {
        --last;
        continue;
      }
      int first = last;
      while (first > 0 && !nextIds.contains(idOf(rows_[static_cast<std::size_t>(first - 1)]))) --first;
      // The model signal takes an inclusive range, the erase below a half-open one. Going from the
      // end keeps the lower row numbers valid for the next removal.
      beginRemoveRows({}, first, last);
      rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
      endRemoveRows();
      last = first - 1;
    }
    // Rows that came, each run inserted where it stands among the kept rows.
    std::unordered_set<std::string_view> kept;
    kept.reserve(rows_.size());
    for (const auto* entry : rows_) kept.insert(idOf(entry));
    std::size_t at = 0;
    for (std::size_t from = 0; from < next.size();) {
      if (kept.contains(idOf(next[from]))) {
        ++from;
        // `at` steps past the kept row. The cap keeps it inside rows_ even if an id occurs twice
        // in the new rows.
        at = std::min(at + 1, rows_.size());
        continue;
      }
      std::size_t to = from;
      while (to < next.size() && !kept.contains(idOf(next[to]))) ++to;
      const int first = static_cast<int>(at);
      beginInsertRows({}, first, first + static_cast<int>(to - from) - 1);
      rows_.insert(rows_.begin() + first, next.begin() + static_cast<std::ptrdiff_t>(from),
                   next.begin() + static_cast<std::ptrdiff_t>(to));
      endInsertRows();
      at += to - from;
      from = to;
    }
    // Kept rows whose order changed (a product moved to another department).
    if (!sameIds()) {
      emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
      rows_ = next;
      emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
  }
  // Needed even when the ids are the same: the old pointers lead into the previous product list,
  // which is released when this method returns.
  rows_ = std::move(next);
  dropVanishedSelection();
  // Ids alone were compared, so names, prices or tags may differ in rows that stayed; all of them
  // are announced as changed.
  rowsDataChanged();
  emit rowsChanged();
}

void ProductListModel::replaceRows(std::shared_ptr<const lw::ListProducts> products,
                                   const std::vector<std::uint32_t>& positions) {
  beginResetModel();
  // This may free the old product list, leaving the pointers in rows_ stale, so they are dropped
  // next without being read.
  products_ = std::move(products);
  rows_.clear();
  rows_.reserve(positions.size());
  for (const std::uint32_t position : positions) rows_.push_back(&products_->entries()[position]);
  endResetModel();
  dropVanishedSelection();
  emit rowsChanged();
}

void ProductListModel::rowsDataChanged() {
  // An empty list has no first or last index to announce.
  if (!rows_.empty()) emit dataChanged(index(0), index(count() - 1));
}

// ---- texts ----------------------------------------------------------------------------------------

QString ProductListModel::header() const {
  return toQString(lw::productListHeader(rows_.size(), products_ ? products_->size() : 0, lw::narrowsRows(filter_)));
}

QString ProductListModel::emptyText() const {
  if (!rows_.empty()) return {};
  return toQString(
      lw::emptyProductListText(products_ ? products_->size() : 0, !lw::searchKey(filter_.search).empty()));
}

// ---- selection ------------------------------------------------------------------------------------

ProductListModel::SelectAll ProductListModel::selectAllState() const {
  const auto state = lw::selectAllState(rows_.size(), [&](std::size_t row) {
    return selected_.contains(rows_[row]->product->id);
  });
  // The cast goes by value, so SelectAll must number its states like the core enum.
  return static_cast<SelectAll>(state);
}

// Shown products come first, in row order; the hidden ones follow in the order of the selected_
// container.
QStringList ProductListModel::selectedIds() const {
  QStringList ids;
  for (const auto* entry : rows_) {
    if (selected_.contains(entry->product->id)) ids.push_back(toQString(entry->product->id));
  }
  // Selected products hidden by the filter are selected too.
  std::unordered_set<std::string_view> shown;
  for (const auto* entry : rows_) shown.insert(entry->product->id);
  for (const auto& id : selected_) {
    if (!shown.contains(id)) ids.push_back(toQString(id));
  }
  return ids;
}

void ProductListModel::toggleSelected(const QString& productId) {
  const std::string id = productId.toStdString();
  // erase reports whether the id was there, so one lookup decides between deselecting and
  // selecting. A product hidden by the filter can be toggled too; it just has no row to repaint.
  if (!selected_.erase(id)) selected_.insert(id);
  const auto row = std::find_if(rows_.begin(), rows_.end(), [&](const auto* entry) { return entry->product->id == id; });
  if (row != rows_.end()) {
    const QModelIndex at = index(static_cast<int>(row - rows_.begin()));
    emit dataChanged(at, at, {SelectedRole});
  }
  emit selectionChanged();
}

void ProductListModel::toggleAllVisible() {
  if (rows_.empty()) return;
  // A partly selected list becomes fully selected; only a fully selected one is cleared. Selected
  // products hidden by the filter stay as they are.
  const bool select = selectAllState() != SelectAll::Checked;
  for (const auto* entry : rows_) {
    if (select) {
      selected_.insert(entry->product->id);
    } else {
      selected_.erase(entry->product->id);
    }
  }
  emit dataChanged(index(0), index(count() - 1), {SelectedRole});
  emit selectionChanged();
}

void ProductListModel::clearSelection() {
  if (selected_.empty()) return;
  selected_.clear();
  rowsDataChanged();
  emit selectionChanged();
}

// Checks against the store, not the rows: a product hidden by the filter stays selected, one the
// provider no longer finds is dropped.
void ProductListModel::dropVanishedSelection() {
  const std::size_t before = selected_.size();
  std::erase_if(selected_,
                [&](const std::string& id) { return workspace_->provider()->getProductById(id) == nullptr; });
  if (selected_.size() != before) emit selectionChanged();
}

void ProductListModel::setDeviceTypeDraft(const QString& productId, const QString& type) {
  deviceTypeDrafts_[productId.toStdString()] = type.toStdString();
  rowsDataChanged();
}

// Fills the shared code options for one product and type. Without a snapshot or tags the list is
// emptied, so codes from an earlier call do not linger.
void ProductListModel::prepareCodeOptions(const QString& productId, const QString& deviceType) {
  const auto* current = snapshot();
  std::vector<views::Option> options;
  if (current && current->eslTags) {
    for (const auto& tag : lw::unusedTagsOfType(*current->eslTags, deviceType.toStdString(), productId.toStdString())) {
      const QString code = toQString(lumaro::store::trimWhitespace(*tag.eslCode));
      options.push_back({code, code, {}});
    }
  }
  codeOptions_.setOptions(std::move(options));
}

// ---- rows -----------------------------------------------------------------------------------------

int ProductListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QHash<int, QByteArray> ProductListModel::roleNames() const {
  return {
      {ProductIdRole, "productId"},
      {NameRole, "name"},
      {EanRole, "ean"},
      {InternalCodeRole, "internalCode"},
      {ImageRole, "image"},
      {RepartoIdRole, "repartoId"},
      {RepartoLabelRole, "repartoLabel"},
      {RepartoIconRole, "repartoIcon"},
      {DeviceCodeRole, "deviceCode"},
      {DeviceTypeRole, "deviceType"},
      {UltimoCambioRole, "ultimoCambio"},
      {UltimoPrezzoRole, "ultimoPrezzo"},
      {PriceRole, "price"},
      {OriginalPriceRole, "originalPrice"},
      {RowStateRole, "rowState"},
      {PriceChangedRole, "priceChanged"},
      {PriceInvalidRole, "priceInvalid"},
      {SelectedRole, "selected"},
  };
}

QVariant ProductListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count() || !workspace_) return {};
  const lw::ListEntry& entry = *rows_[static_cast<std::size_t>(index.row())];
  const lumaro::store::Product& product = *entry.product;
  const auto* current = snapshot();
  const auto& edits = workspace_->priceQueue()->edits();
  // State and price are lambdas so that just the roles that use them pay for the lookups. A queued
  // edit is passed along with the product, so the shown price can differ from the stored one.
  const auto state = [&] { return lw::rowStateOf(product.id, current ? current->enqueuedPrices.get() : nullptr, edits); };
  const auto shownPrice = [&] { return lw::shownPriceOf(product, edits.list.find(product.id)); };
  switch (role) {
    case ProductIdRole:
      return toQString(product.id);
    case NameRole:
      return toQString(*product.name);
    case EanRole:
      return toQString(*product.ean);
    case InternalCodeRole:
      return toQString(*product.internalCode);
    case ImageRole:
      return lw::hasProductImage(product.img ? std::optional<std::string_view>(*product.img) : std::nullopt)
                 ? toQString(*product.img)
                 : QString();
    case RepartoIdRole:
      return toQString(*entry.repartoId);
    case RepartoLabelRole:
      return toQString(lw::repartoLabelOf(entry));
    case RepartoIconRole:
      return toQString(lw::repartoIconOf(entry));
    case DeviceCodeRole:
      return entry.tag ? toQString(*entry.tag->eslCode) : QString();
    case DeviceTypeRole: {
      const auto draft = deviceTypeDrafts_.find(product.id);
      // An unsaved type choice is handed over with the entry; an empty text stands for no draft.
      return toQString(lw::shownDeviceType(entry, draft == deviceTypeDrafts_.end() ? "" : draft->second));
    }
    case UltimoCambioRole:
      return toQString(lw::formatUltimoCambio(*product.priceChangedAt, systemCalendar()));
    case UltimoPrezzoRole:
      return toQString(lw::ultimoPrezzoText(product, shownPrice()));
    case PriceRole:
      return toQString(lumaro::store::stripEuroSuffix(shownPrice()));
    case OriginalPriceRole:
      return toQString(lw::originalPriceOf(product));
    case RowStateRole:
      // Also cast by value: RowState has to match the numbering of the core's row state.
      return QVariant::fromValue(static_cast<RowState>(state()));
    case PriceChangedRole:
      return lw::priceFieldChanged(state(), shownPrice(), lw::originalPriceOf(product));
    case PriceInvalidRole:
      return lw::priceFieldInvalid(shownPrice());
    case SelectedRole:
      return selected_.contains(product.id);
    default:
      return {};
  }
}

}  // namespace lumaro::app::workspace
