// A list model over a vector of typed rows, one role per field, for
// delegates with required properties. Replacing rows of the same count
// changes their data in place, so delegates are kept.
#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <functional>
#include <utility>
#include <vector>

namespace lumaro::app::views {

template <class Row>
class RowModel : public QAbstractListModel {
 public:
  using Field = std::pair<QByteArray, std::function<QVariant(const Row&)>>;

  explicit RowModel(std::vector<Field> fields) : fields_(std::move(fields)) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const auto field = role - Qt::UserRole;
    if (!index.isValid() || index.row() >= rowCount() || field < 0 || field >= static_cast<int>(fields_.size()))
      return {};
    return fields_[static_cast<std::size_t>(field)].second(rows_[static_cast<std::size_t>(index.row())]);
  }
  QHash<int, QByteArray> roleNames() const override {
    QHash<int, QByteArray> names;
    for (std::size_t i = 0; i < fields_.size(); ++i) names.insert(Qt::UserRole + static_cast<int>(i), fields_[i].first);
    return names;
  }

  const std::vector<Row>& rows() const { return rows_; }
  void setRows(std::vector<Row> rows) {
    if (rows.size() != rows_.size()) {
      beginResetModel();
      rows_ = std::move(rows);
      endResetModel();
      return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i] == rows_[i]) continue;
      rows_[i] = std::move(rows[i]);
      emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
    }
  }

 private:
  std::vector<Field> fields_;
  std::vector<Row> rows_;
};

}  // namespace lumaro::app::views
