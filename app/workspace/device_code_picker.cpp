/*
 * Presents the core picker's state as a list model that a view draws and drives by pointer or key.
 * Opening, closing, choosing and key presses each produce a step; apply() stores its state,
 * rebuilds the rows and then sends any chosen code to the product. A new workspace, product or
 * snapshot goes straight to rebuild(), which keeps the menu's state apart from limiting the
 * highlight.
 */
#include "app/workspace/device_code_picker.h"

#include "app/service/text_conversion.h"

namespace lumaro::app::workspace {

namespace picker = lumaro::workspace;

DeviceCodePicker::DeviceCodePicker(QObject* parent) : QAbstractListModel(parent) {}

void DeviceCodePicker::setWorkspace(WorkspaceController* workspace) {
  if (workspace_ == workspace) return;
  // Without this, the former workspace's provider would go on triggering rebuilds.
  disconnect(snapshotConnection_);
  workspace_ = workspace;
  if (workspace_ && workspace_->provider()) {
    snapshotConnection_ = connect(workspace_->provider(), &store::StoreDataProvider::snapshotChanged, this,
                                  &DeviceCodePicker::rebuild);
  }
  rebuild();
  emit workspaceChanged();
}

void DeviceCodePicker::setProductId(const QString& productId) {
  if (productId_ == productId) return;
  productId_ = productId;
  rebuild();
  emit productIdChanged();
}

void DeviceCodePicker::setValue(const QString& value) {
  if (value_ == value) return;
  // The entries do not depend on the value, so no rebuild is needed; apply() reads it to recognise
  // a code that is already set.
  value_ = value;
  emit valueChanged();
}

DeviceCodePicker::Level DeviceCodePicker::level() const {
  return state_.level == picker::PickerLevel::Codes ? Level::Codes : Level::Types;
}

QString DeviceCodePicker::currentType() const { return toQString(state_.type); }

QString DeviceCodePicker::emptyText() const {
  // A single row at the codes level still counts as no code, which leaves room for the Back entry:
  // 1 row gives the text, 2 rows give none.
  const bool noCode = state_.open && state_.level == picker::PickerLevel::Codes && entries_.size() <= 1;
  return noCode ? toQString(picker::PICKER_NO_FREE_TAG) : QString();
}

int DeviceCodePicker::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant DeviceCodePicker::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto& entry = entries_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case LabelRole: return toQString(entry.label);
    case KindRole: return QVariant::fromValue(static_cast<Kind>(entry.kind));
    // highlightedIndex() is -1 while the menu is closed, so no row matches then.
    case HighlightedRole: return index.row() == highlightedIndex();
    default: return {};
  }
}

QHash<int, QByteArray> DeviceCodePicker::roleNames() const {
  return {{LabelRole, "label"}, {KindRole, "kind"}, {HighlightedRole, "highlighted"}};
}

void DeviceCodePicker::rebuild() {
  // The entries are replaced as a whole, so the change must sit between the begin and end of a
  // reset for attached views to stay consistent with rowCount().
  beginResetModel();
  entries_.clear();
  const auto* provider = workspace_ ? workspace_->provider() : nullptr;
  if (state_.open && provider && provider->snapshot()) {
    const auto& snapshot = *provider->snapshot();
    // The spans only point into the snapshot's tags and are used within this block; a snapshot
    // without a tag list gives an empty span.
    const auto tags = snapshot.eslTags ? std::span<const lumaro::store::EslTag>(*snapshot.eslTags)
                                       : std::span<const lumaro::store::EslTag>();
    const auto types = picker::pickerDeviceTypes(provider->deviceProfiles(), tags);
    entries_ = picker::pickerEntries(state_, types, tags, productId_.toStdString());
  }
  // The entries may have shrunk under the highlight.
  state_.highlight = std::max(0, std::min(state_.highlight, static_cast<int>(entries_.size()) - 1));
  endResetModel();
  emit stateChanged();
}

void DeviceCodePicker::apply(picker::PickerStep step) {
  // The state goes in before the rebuild, which reads the level and highlight from it.
  state_ = std::move(step.state);
  rebuild();
  if (!step.chosenCode) return;
  const auto code = toQString(*step.chosenCode);
  // By now the menu already shows its new state, so choosing the current code still moves the menu
  // on and merely sends nothing.
  if (code == value_ || !workspace_ || !workspace_->catalog()) return;
  workspace_->catalog()->handleListDeviceCodeChange(productId_, code);
  emit codeCommitted(code);
}

void DeviceCodePicker::openMenu() {
  // An open menu is left alone, so a repeated call does not lose its level or highlight.
  if (!state_.open) apply({picker::openPicker(), std::nullopt});
}

void DeviceCodePicker::closeMenu() {
  // A default state replaces the old one, so the type and highlight are forgotten.
  if (state_.open) apply({{}, std::nullopt});
}

// Each change of state_ is followed by a rebuild, so the row refers to entries that match the
// state passed along.
void DeviceCodePicker::choose(int row) { apply(picker::choosePickerEntry(state_, entries_, row)); }

bool DeviceCodePicker::handleKey(int key) {
  picker::PickerKey pressed;
  switch (key) {
    case Qt::Key_Down: pressed = picker::PickerKey::Down; break;
    case Qt::Key_Up: pressed = picker::PickerKey::Up; break;
    case Qt::Key_Enter:
    case Qt::Key_Return: pressed = picker::PickerKey::Enter; break;
    case Qt::Key_Escape: pressed = picker::PickerKey::Escape; break;
    default: return false;
  }
  // Up, Enter and Escape mean nothing to a closed menu: the row keeps them.
  if (!state_.open && pressed != picker::PickerKey::Down) return false;
  // A closed menu gets this far only with Down. The key is reported as used whatever the step
  // changes.
  apply(picker::pickerKey(state_, pressed, entries_));
  return true;
}

}  // namespace lumaro::app::workspace
