// The choices of a table's pickers: value, label and hint per option, set
// once per change of what they come from and shared by every row's picker.
// OptionFilter narrows them to what a completing field's text matches.
#pragma once

#include <QAbstractListModel>
#include <QSortFilterProxyModel>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace lumaro::app::views {

struct Option {
  QString value;
  QString label;
  QString hint;
  friend bool operator==(const Option&, const Option&) = default;
};

class OptionList : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the view models")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role { ValueRole = Qt::UserRole, LabelRole, HintRole };
  using QAbstractListModel::QAbstractListModel;

  void setOptions(std::vector<Option> options);
  const std::vector<Option>& options() const { return options_; }
  int count() const { return static_cast<int>(options_.size()); }

  // The label of the option with this value, else the value itself.
  Q_INVOKABLE QString labelOf(const QString& value) const;
  // The value of the option whose value or label is the trimmed text,
  // ignoring case; "" when none is.
  Q_INVOKABLE QString resolve(const QString& text) const;
  Q_INVOKABLE QString valueAt(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void countChanged();

 private:
  std::vector<Option> options_;
};

// The options whose label, value or hint contains the text, ignoring case
// (all of them for an empty text).
class OptionFilter : public QSortFilterProxyModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(lumaro::app::views::OptionList* options READ options WRITE setOptions NOTIFY optionsChanged)
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  explicit OptionFilter(QObject* parent = nullptr);
  OptionList* options() const { return options_; }
  void setOptions(OptionList* options);
  QString text() const { return text_; }
  void setText(const QString& text);
  int count() const { return rowCount(); }
  Q_INVOKABLE QString valueAt(int row) const;

 signals:
  void optionsChanged();
  void textChanged();
  void countChanged();

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  OptionList* options_ = nullptr;
  QString text_;
};

}  // namespace lumaro::app::views
