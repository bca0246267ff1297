/*
 * Mirrors the list's selection as a set of ids, works out the values those products share, and
 * keeps editable drafts beside them. Saving compares drafts with shared values and sends only the
 * differences: department and price type product by product, the percentage as one batch. Saving
 * and cancelling both reset the drafts indirectly, by clearing the list's selection, whose signal
 * leads back to selectionChanged().
 */
#include "app/workspace/bulk_editor.h"

#include <vector>

#include "app/service/text_conversion.h"
#include "app/workspace/product_list_model.h"
#include "app/workspace/reparto_choices.h"
#include "app/workspace/workspace_controller.h"
#include "core/workspace/queue_labels.h"

namespace lumaro::app::workspace {

namespace lw = lumaro::workspace;

BulkEditor::BulkEditor(WorkspaceController& workspace, ProductListModel& list, QObject* parent)
    : QObject(parent), workspace_(workspace), list_(list) {
  priceTypeOptions_.setOptions({{"default", "Predefinito", {}}, {"promo", "Promo", {}}});
  connect(&list, &ProductListModel::selectionChanged, this, &BulkEditor::selectionChanged);
  connect(workspace.provider(), &store::StoreDataProvider::snapshotChanged, this, &BulkEditor::storeChanged);
  // The signal reports only later changes, so a snapshot that is already there is read here.
  storeChanged();
}

void BulkEditor::storeChanged() {
  const auto& snapshot = workspace_.provider()->snapshot();
  // Without a snapshot the options from the last one stay in place.
  if (snapshot) repartoOptions_.setOptions(repartoChoices(*snapshot, RepartoLabels::WithIcon));
}

void BulkEditor::selectionChanged() {
  const QStringList ids = list_.selectedIds();
  std::set<std::string> selected;
  for (const QString& id : ids) selected.insert(id.toStdString());
  // Sets compare without regard to order, so picking {b, a} after {a, b} returns here and unsaved
  // drafts survive.
  if (selected == selected_) return;
  selected_ = std::move(selected);
  std::vector<lw::BulkProduct> products;
  for (const std::string& id : selected_) {
    const auto* product = workspace_.provider()->getProductById(id);
    // An id the store does not know adds nothing to the common values, but it stays in selected_
    // and still counts in the delete button's text.
    if (!product) continue;
    // A product without a department enters the comparison as "", so products that all lack one
    // share a value.
    products.push_back({workspace_.provider()->getRepartoIdForProduct(id).value_or(""), std::string(*product->priceType)});
  }
  common_ = lw::bulkCommonValues(products);
  drafts_ = lw::draftsFor(common_);
  emit changed();
}

QString BulkEditor::repartoDraft() const { return toQString(drafts_.repartoId.value_or("")); }

QString BulkEditor::repartoButtonText() const {
  if (!drafts_.repartoId || drafts_.repartoId->empty()) return QStringLiteral("Reparti");
  return repartoOptions_.labelOf(toQString(*drafts_.repartoId));
}

QString BulkEditor::priceTypeDraft() const { return toQString(drafts_.priceType.value_or("")); }

QString BulkEditor::percentButtonText() const {
  return drafts_.percent ? toQString(lw::formatPercentLabel(*drafts_.percent)) : QStringLiteral("Prezzo");
}

QString BulkEditor::percentText() const {
  if (!drafts_.percent) return {};
  // "+5%" loses its last character and then the plus, giving "5"; a label without a leading plus
  // keeps its start.
  QString label = toQString(lw::formatPercentLabel(*drafts_.percent));
  label.chop(1);  // the "%"
  return label.startsWith('+') ? label.mid(1) : label;
}

bool BulkEditor::saveEnabled() const {
  return workspace_.provider()->canPersist() && !selected_.empty() && lw::bulkChanges(common_, drafts_).any();
}

QString BulkEditor::deleteButtonText() const { return toQString(lw::bulkDeleteLabel(selected_.size())); }

void BulkEditor::setRepartoDraft(const QString& repartoId) {
  drafts_.repartoId = repartoId.toStdString();
  emit changed();
}

void BulkEditor::setPriceTypeDraft(const QString& priceType) {
  drafts_.priceType = priceType.toStdString();
  emit changed();
}

bool BulkEditor::setPercentText(const QString& text) {
  const auto percent = lw::parsePercentInput(text.toStdString());
  // Returning before the assignment keeps the percentage set earlier.
  if (!percent) return false;
  drafts_.percent = percent;
  emit changed();
  return true;
}

void BulkEditor::cancel() {
  // The drafts reset with the emptied selection.
  list_.clearSelection();
}

void BulkEditor::save() {
  if (!saveEnabled()) return;
  const auto changes = lw::bulkChanges(common_, drafts_);
  // The changes and the ids are both copied before anything is sent, so signals raised during the
  // loop cannot alter what its later rounds apply.
  const QStringList ids = list_.selectedIds();
  auto& catalog = *workspace_.catalog();
  for (const QString& id : ids) {
    const std::string productId = id.toStdString();
    if (changes.repartoId) {
      // A mixed selection has no single origin, so each product's own department is looked up.
      // With A in "r1", B in "r2" and the draft "r2", only A is moved.
      const auto from = workspace_.provider()->getRepartoIdForProduct(productId).value_or("");
      if (from != *changes.repartoId) catalog.handleListRepartoChange(id, toQString(from), toQString(*changes.repartoId));
    }
    if (changes.priceType) catalog.handleListPriceTypeChange(id, toQString(*changes.priceType));
  }
  if (changes.percent) workspace_.priceQueue()->applyBulkPricePercent(ids, *changes.percent);
  list_.clearSelection();
}

void BulkEditor::deleteSelected() {
  // Unlike save(), this leaves the selection as it is after asking.
  if (selected_.empty()) return;
  workspace_.catalog()->handleDeleteProducts(list_.selectedIds());
}

}  // namespace lumaro::app::workspace
