/*
 * Serves a picker's options as a list model and narrows them by typed text through a proxy. New
 * options reach the views as changed data or as a model reset, and the proxy reports its own count
 * as rows come and go. Both look values up by row, each in its own numbering.
 */
#include "app/views/option_list.h"

namespace lumaro::app::views {

void OptionList::setOptions(std::vector<Option> options) {
  if (options == options_) return;
  const bool sameCount = options.size() == options_.size();
  // With an equal count the rows stay and are only read again: replacing 3 options by 3 others
  // emits dataChanged for rows 0 to 2 and no countChanged.
  if (sameCount) {
    options_ = std::move(options);
    if (!options_.empty()) emit dataChanged(index(0), index(count() - 1));
    return;
  }
  beginResetModel();
  options_ = std::move(options);
  endResetModel();
  emit countChanged();
}

QString OptionList::labelOf(const QString& value) const {
  for (const Option& option : options_) {
    if (option.value == value) return option.label;
  }
  return value;
}

QString OptionList::resolve(const QString& text) const {
  const QString wanted = text.trimmed();
  for (const Option& option : options_) {
    // The first option in list order wins, by value or label alike: with a/B before b/C, " b "
    // gives "a", since B matches before the second option is reached.
    if (option.value.compare(wanted, Qt::CaseInsensitive) == 0 ||
        option.label.compare(wanted, Qt::CaseInsensitive) == 0) {
      return option.value;
    }
  }
  return {};
}

QString OptionList::valueAt(int row) const {
  return row >= 0 && row < count() ? options_[static_cast<std::size_t>(row)].value : QString();
}

int OptionList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant OptionList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  const Option& option = options_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case ValueRole:
      return option.value;
    case LabelRole:
      return option.label;
    case HintRole:
      return option.hint;
    default:
      return {};
  }
}

QHash<int, QByteArray> OptionList::roleNames() const {
  return {{ValueRole, "value"}, {LabelRole, "label"}, {HintRole, "hint"}};
}

OptionFilter::OptionFilter(QObject* parent) : QSortFilterProxyModel(parent) {
  connect(this, &QAbstractItemModel::rowsInserted, this, &OptionFilter::countChanged);
  connect(this, &QAbstractItemModel::rowsRemoved, this, &OptionFilter::countChanged);
  connect(this, &QAbstractItemModel::modelReset, this, &OptionFilter::countChanged);
  connect(this, &QAbstractItemModel::layoutChanged, this, &OptionFilter::countChanged);
}

void OptionFilter::setOptions(OptionList* options) {
  if (options == options_) return;
  // Set before the source model, because the reset can run filterAcceptsRow, which reads its rows
  // through options_.
  options_ = options;
  setSourceModel(options);
  emit optionsChanged();
  emit countChanged();
}

void OptionFilter::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  invalidateFilter();
  emit textChanged();
  emit countChanged();
}

QString OptionFilter::valueAt(int row) const {
  // The row counts filtered rows: when source rows 0 and 2 pass, row 1 gives source row 2's value.
  // An out-of-range row makes an invalid index, hence "".
  const QModelIndex at = index(row, 0);
  return at.isValid() ? data(at, OptionList::ValueRole).toString() : QString();
}

bool OptionFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (text_.isEmpty() || !options_) return true;
  const QModelIndex at = options_->index(sourceRow, 0, sourceParent);
  for (const int role : {OptionList::LabelRole, OptionList::ValueRole, OptionList::HintRole}) {
    if (options_->data(at, role).toString().contains(text_, Qt::CaseInsensitive)) return true;
  }
  return false;
}

}  // namespace lumaro::app::views
