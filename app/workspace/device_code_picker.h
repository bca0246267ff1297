// The model of a product row's device code picker, for its view: the menu's
// entries at its current level, the highlight, and the keys. The view lays
// the field and the menu out (4 pixels below the field, at least 200 wide)
// and closes it when the field loses focus. The rules are the core's
// (core/workspace/device_code_picker.h).
#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <vector>

#include "app/workspace/workspace_controller.h"
#include "core/workspace/device_code_picker.h"

namespace lumaro::app::workspace {

class DeviceCodePicker : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(lumaro::app::workspace::WorkspaceController* workspace READ workspace WRITE setWorkspace NOTIFY
                 workspaceChanged)
  Q_PROPERTY(QString productId READ productId WRITE setProductId NOTIFY productIdChanged)
  // The field's code: choosing it again commits nothing.
  Q_PROPERTY(QString value READ value WRITE setValue NOTIFY valueChanged)
  Q_PROPERTY(bool open READ isOpen NOTIFY stateChanged)
  Q_PROPERTY(Level level READ level NOTIFY stateChanged)
  Q_PROPERTY(QString currentType READ currentType NOTIFY stateChanged)
  Q_PROPERTY(int highlightedIndex READ highlightedIndex NOTIFY stateChanged)
  // "Nessun tag libero" when the type has no free code; else empty.
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY stateChanged)

 public:
  enum class Level { Types, Codes };
  Q_ENUM(Level)
  enum class Kind { Type, Back, Code };
  Q_ENUM(Kind)
  enum Role { LabelRole = Qt::UserRole + 1, KindRole, HighlightedRole };

  explicit DeviceCodePicker(QObject* parent = nullptr);

  WorkspaceController* workspace() const { return workspace_; }
  void setWorkspace(WorkspaceController* workspace);
  QString productId() const { return productId_; }
  void setProductId(const QString& productId);
  QString value() const { return value_; }
  void setValue(const QString& value);
  bool isOpen() const { return state_.open; }
  Level level() const;
  QString currentType() const;
  int highlightedIndex() const { return state_.open ? state_.highlight : -1; }
  QString emptyText() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  Q_INVOKABLE void openMenu();
  Q_INVOKABLE void closeMenu();
  // The entry pressed with the pointer.
  Q_INVOKABLE void choose(int row);
  // Down, Up, Enter (or Return) and Escape; true when the key was used.
  Q_INVOKABLE bool handleKey(int key);

 signals:
  void workspaceChanged();
  void productIdChanged();
  void valueChanged();
  void stateChanged();
  // A code other than the field's was chosen and sent to the product.
  void codeCommitted(const QString& code);

 private:
  void apply(lumaro::workspace::PickerStep step);
  void rebuild();

  QPointer<WorkspaceController> workspace_;
  QMetaObject::Connection snapshotConnection_;
  QString productId_;
  QString value_;
  lumaro::workspace::PickerState state_;
  std::vector<lumaro::workspace::PickerEntry> entries_;
};

}  // namespace lumaro::app::workspace
