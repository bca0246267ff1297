// The rows of the product list: one row per product the filter and the
// search keep, each a reference into the store's immutable snapshot whose
// roles are computed only when a delegate asks (only drawn rows do).
//
// Filtering a large store runs on a worker thread over the snapshot, which is
// immutable and shared, so typing never holds a frame; at most one pass runs,
// and inputs that change meanwhile start one more pass when it ends. A new
// search or mode replaces the rows at once (one reset: the user asked for
// other rows). A changed store under the same search changes the rows in
// place (removals, insertions, a relayout when the order changed, data
// changes): the view keeps its scroll position and the delegates it has,
// with their focused editor.
#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/service/owned_tasks.h"
#include "app/views/option_list.h"
#include "core/workspace/product_list.h"

namespace lumaro::app::workspace {

class WorkspaceController;

class ProductListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_MOC_INCLUDE("app/workspace/workspace_controller.h")
  // Set once, when the list is made.
  Q_PROPERTY(lumaro::app::workspace::WorkspaceController* workspace READ workspace WRITE setWorkspace NOTIFY
                 workspaceChanged)
  Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY filterChanged)
  Q_PROPERTY(bool assignMode READ assignMode WRITE setAssignMode NOTIFY filterChanged)
  Q_PROPERTY(QString focusedPriceProductId READ focusedPriceProductId WRITE setFocusedPriceProductId NOTIFY
                 filterChanged)
  Q_PROPERTY(int count READ count NOTIFY rowsChanged)
  Q_PROPERTY(int totalCount READ totalCount NOTIFY rowsChanged)
  Q_PROPERTY(QString header READ header NOTIFY rowsChanged)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY rowsChanged)
  // A filter pass is running: the rows shown are the previous pass's.
  Q_PROPERTY(bool filtering READ filtering NOTIFY filteringChanged)
  Q_PROPERTY(SelectAll selectAllState READ selectAllState NOTIFY selectionChanged)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
  Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)
  // The pickers' choices, made once per change of the store, not per row.
  Q_PROPERTY(lumaro::app::views::OptionList* repartoOptions READ repartoOptions CONSTANT)
  Q_PROPERTY(lumaro::app::views::OptionList* deviceTypeOptions READ deviceTypeOptions CONSTANT)
  // The free labels of one row's type, for the device code cell being edited
  // (one at a time): prepareCodeOptions fills it when that cell takes the focus.
  Q_PROPERTY(lumaro::app::views::OptionList* codeOptions READ codeOptions CONSTANT)

 public:
  enum class SelectAll { Disabled, Unchecked, Mixed, Checked };
  Q_ENUM(SelectAll)
  enum class RowState { Plain, Pending, Enqueued };
  Q_ENUM(RowState)
  enum Role {
    ProductIdRole = Qt::UserRole,
    NameRole,
    EanRole,
    InternalCodeRole,
    ImageRole,  // the product's picture, "" when it has none
    RepartoIdRole,
    RepartoLabelRole,
    RepartoIconRole,
    DeviceCodeRole,
    DeviceTypeRole,
    UltimoCambioRole,
    UltimoPrezzoRole,
    PriceRole,          // the shown price without its euro suffix
    OriginalPriceRole,  // as stored, with its suffix
    RowStateRole,
    PriceChangedRole,
    PriceInvalidRole,
    SelectedRole,
  };

  explicit ProductListModel(QObject* parent = nullptr);
  ~ProductListModel() override;

  WorkspaceController* workspace() const;
  void setWorkspace(WorkspaceController* workspace);
  QString searchText() const { return QString::fromStdString(filter_.search); }
  void setSearchText(const QString& text);
  bool assignMode() const { return filter_.assignMode; }
  void setAssignMode(bool on);
  QString focusedPriceProductId() const { return QString::fromStdString(filter_.focusedPriceProductId); }
  void setFocusedPriceProductId(const QString& productId);

  int count() const { return static_cast<int>(rows_.size()); }
  int totalCount() const { return products_ ? static_cast<int>(products_->size()) : 0; }
  QString header() const;
  QString emptyText() const;
  bool filtering() const { return running_; }
  SelectAll selectAllState() const;
  int selectedCount() const { return static_cast<int>(selected_.size()); }
  QStringList selectedIds() const;
  views::OptionList* repartoOptions() { return &repartoOptions_; }
  views::OptionList* deviceTypeOptions() { return &deviceTypeOptions_; }
  views::OptionList* codeOptions() { return &codeOptions_; }

  Q_INVOKABLE void toggleSelected(const QString& productId);
  // Selects every visible row, or deselects them all when all were selected;
  // hidden selected products stay selected.
  Q_INVOKABLE void toggleAllVisible();
  Q_INVOKABLE void clearSelection();
  // The device type chosen in assign mode for a product without a label yet.
  Q_INVOKABLE void setDeviceTypeDraft(const QString& productId, const QString& type);
  // The labels with a code of that type that are free or bound to the product, by code.
  Q_INVOKABLE void prepareCodeOptions(const QString& productId, const QString& deviceType);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void workspaceChanged();
  void filterChanged();
  void rowsChanged();
  void filteringChanged();
  void selectionChanged();
  // A filter pass's rows are in place (tests and benchmarks wait on it).
  void rowsSettled();

 private:
  struct Pass;
  // Starts a filter pass, or asks for one more after the running one.
  void refresh();
  QCoro::Task<void> runPasses();
  void applyRows(std::shared_ptr<const lumaro::workspace::ListProducts> products,
                 const std::vector<std::uint32_t>& positions);
  void replaceRows(std::shared_ptr<const lumaro::workspace::ListProducts> products,
                   const std::vector<std::uint32_t>& positions);
  void dropVanishedSelection();
  void rowsDataChanged();
  const lumaro::store::StoreSnapshot* snapshot() const;

  QPointer<WorkspaceController> workspace_;
  lumaro::workspace::ListFilter filter_;
  lumaro::workspace::ListFilter shownFilter_;  // the filter of the rows shown
  std::shared_ptr<const lumaro::workspace::ListProducts> products_;
  std::vector<const lumaro::workspace::ListEntry*> rows_;  // into products_
  std::unordered_set<std::string> selected_;
  std::unordered_map<std::string, std::string> deviceTypeDrafts_;
  views::OptionList repartoOptions_;
  views::OptionList deviceTypeOptions_;
  views::OptionList codeOptions_;
  bool running_ = false;
  bool again_ = false;
  std::unique_ptr<service::OwnedTasks> tasks_;  // last: its tasks are let go before what they use
};

}  // namespace lumaro::app::workspace
