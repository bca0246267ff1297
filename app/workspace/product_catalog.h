// The catalogue's side of the workspace: departments and products changed from
// the list, the product dialogs and the zone panel, with the feedback, the
// confirmation before deleting and the log lines each change leaves. Every
// change goes through the store data provider's actions; a change that the
// label shows marks the label to be written again (the price queue's job).
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

#include "app/service/app_log.h"
#include "app/service/owned_tasks.h"
#include "app/store/store_data_provider.h"
#include "core/workspace/fixture_department.h"
#include "core/workspace/product_form.h"

namespace lumaro::app::workspace {

class PriceEnqueue;

class ProductCatalog : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Held by the workspace controller")
  Q_PROPERTY(bool addProductOpen READ addProductOpen WRITE setAddProductOpen NOTIFY dialogsChanged)
  Q_PROPERTY(bool importProductsOpen READ importProductsOpen WRITE setImportProductsOpen NOTIFY dialogsChanged)
  Q_PROPERTY(bool importPricesOpen READ importPricesOpen WRITE setImportPricesOpen NOTIFY dialogsChanged)
  Q_PROPERTY(bool importTagsOpen READ importTagsOpen WRITE setImportTagsOpen NOTIFY dialogsChanged)
  Q_PROPERTY(bool importMapOpen READ importMapOpen WRITE setImportMapOpen NOTIFY dialogsChanged)
  Q_PROPERTY(QString editProductId READ editProductId NOTIFY editProductChanged)
  Q_PROPERTY(bool editProductOpen READ editProductOpen NOTIFY editProductChanged)
  Q_PROPERTY(FeedbackType feedbackType READ feedbackType NOTIFY productFeedbackChanged)
  Q_PROPERTY(QString feedbackText READ feedbackText NOTIFY productFeedbackChanged)
  Q_PROPERTY(bool deleteConfirmOpen READ deleteConfirmOpen NOTIFY deleteChanged)
  Q_PROPERTY(QString deleteConfirmTitle READ deleteConfirmTitle NOTIFY deleteChanged)
  Q_PROPERTY(QString deleteConfirmMessage READ deleteConfirmMessage NOTIFY deleteChanged)
  Q_PROPERTY(QString deleteButtonText READ deleteButtonText NOTIFY deleteChanged)
  Q_PROPERTY(bool deleteBusy READ deleteBusy NOTIFY deleteChanged)
  Q_PROPERTY(bool saveBusy READ saveBusy NOTIFY saveBusyChanged)

 public:
  enum class FeedbackType { None, Ok, Error };
  Q_ENUM(FeedbackType)

  struct Context {
    store::StoreDataProvider& provider;
    service::AppLog& log;
    PriceEnqueue& queue;
    // The department of the fixture open in the zone panel, or "".
    std::function<std::string()> zoneKey;
  };

  // What the delete confirmation asks about.
  struct DeleteConfirm {
    std::vector<std::string> productIds;
    QString displayName;
  };

  explicit ProductCatalog(Context context, QObject* parent = nullptr);
  ~ProductCatalog() override;

  bool addProductOpen() const { return addProductOpen_; }
  bool importProductsOpen() const { return importProductsOpen_; }
  bool importPricesOpen() const { return importPricesOpen_; }
  bool importTagsOpen() const { return importTagsOpen_; }
  bool importMapOpen() const { return importMapOpen_; }
  void setAddProductOpen(bool open);
  void setImportProductsOpen(bool open);
  void setImportPricesOpen(bool open);
  void setImportTagsOpen(bool open);
  void setImportMapOpen(bool open);

  QString editProductId() const { return editProductId_; }
  bool editProductOpen() const { return !editProductId_.isEmpty(); }
  // Opens the edit dialog on the product ("" closes it).
  Q_INVOKABLE void editProductItem(const QString& productId);

  FeedbackType feedbackType() const { return feedbackType_; }
  QString feedbackText() const { return feedbackText_; }
  Q_INVOKABLE void clearProductFeedback();

  bool deleteConfirmOpen() const { return deleteConfirm_.has_value(); }
  const std::optional<DeleteConfirm>& deleteConfirm() const { return deleteConfirm_; }
  QString deleteConfirmTitle() const;
  QString deleteConfirmMessage() const;
  // "Elimina", "Eliminazione…" while the deletion runs.
  QString deleteButtonText() const;
  bool deleteBusy() const { return deleteBusy_; }
  bool saveBusy() const { return saveBusy_; }

  // ---- the operations; each awaitable one reports whether it went through ----
  QCoro::Task<bool> addProduct(std::string repartoId, lumaro::workspace::ProductForm form);
  QCoro::Task<bool> saveEditProduct(lumaro::workspace::ProductForm form);
  QCoro::Task<bool> changeListName(std::string productId, std::string name);
  QCoro::Task<bool> changeListEan(std::string productId, std::string ean);
  QCoro::Task<bool> changeListInternalCode(std::string productId, std::string sku);
  QCoro::Task<bool> changeProductField(std::string productId, std::string field, std::string value);
  QCoro::Task<bool> changeListImage(std::string productId, std::string url);
  QCoro::Task<bool> changeListReparto(std::string productId, std::string fromRepartoId, std::string toRepartoId);
  QCoro::Task<bool> changeListPriceType(std::string productId, std::string value);
  QCoro::Task<bool> deleteConfirmed();
  // The list's label edits (product_catalog_labels.cpp); each does nothing when the store cannot persist.
  QCoro::Task<bool> changeListDeviceCode(std::string productId, std::string code);
  QCoro::Task<bool> changeListDeviceType(std::string productId, std::string type);
  QCoro::Task<bool> changeListTemplate(std::string productId, std::string designId);
  // The zone panel's form: the department found or made, its icon, then the plan.
  QCoro::Task<bool> saveFixtureDepartment(std::string fixtureId, lumaro::workspace::FixtureDepartmentForm form);

  // The same, started from the views; `actionFinished` tells the outcome.
  Q_INVOKABLE void handleListNameChange(const QString& productId, const QString& name);
  Q_INVOKABLE void handleListEanChange(const QString& productId, const QString& ean);
  Q_INVOKABLE void handleListInternalCodeChange(const QString& productId, const QString& sku);
  Q_INVOKABLE void handleProductFieldChange(const QString& productId, const QString& field, const QString& value);
  Q_INVOKABLE void handleListImageChange(const QString& productId, const QString& url);
  Q_INVOKABLE void handleListRepartoChange(const QString& productId, const QString& fromRepartoId,
                                           const QString& toRepartoId);
  Q_INVOKABLE void handleListPriceTypeChange(const QString& productId, const QString& value);
  // Binds the code to the product (an empty code unbinds its label); a new code marks the label stale.
  Q_INVOKABLE void handleListDeviceCodeChange(const QString& productId, const QString& code);
  // Records the type as the product's preference and unbinds a label of another type.
  Q_INVOKABLE void handleListDeviceTypeChange(const QString& productId, const QString& type);
  // Applies one of its type's designs to the product's label.
  Q_INVOKABLE void handleListTemplateChange(const QString& productId, const QString& designId);
  Q_INVOKABLE void handleDeleteProduct(const QString& productId);
  Q_INVOKABLE void handleDeleteProducts(const QStringList& productIds);
  Q_INVOKABLE void cancelDeleteProduct();
  Q_INVOKABLE void confirmDeleteProduct();
  void startAddProduct(std::string repartoId, lumaro::workspace::ProductForm form);
  void startSaveEditProduct(lumaro::workspace::ProductForm form);

  enum class Action { Add, SaveEdit, ListEdit, Delete, FixtureDepartment };
  Q_ENUM(Action)

 signals:
  void dialogsChanged();
  void editProductChanged();
  void productFeedbackChanged();
  void deleteChanged();
  void saveBusyChanged();
  void actionFinished(lumaro::app::workspace::ProductCatalog::Action action, bool ok);

 private:
  void setDialogOpen(bool& flag, bool open);
  void setFeedback(FeedbackType type, const QString& text);
  void fail(const QString& logPrefix, const std::exception& error);
  void run(QCoro::Task<bool> task, Action action, const QString& label);
  // The product's department when the store can persist and both are known.
  std::optional<std::string> knownRepartoOf(const std::string& productId) const;
  // Sends the patch; a failure becomes the error feedback. True when the service took it.
  QCoro::Task<bool> sendProductPatch(std::string repartoId, std::string productId, lumaro::store::ProductPatch patch);
  // A member the label prints: written, then the label marked to be written again and the line logged.
  QCoro::Task<bool> writeLabelField(std::string repartoId, std::string productId, std::string member,
                                    std::string value, QString logLine);
  // The same in the product's own department, when the store can persist and it is known.
  QCoro::Task<bool> writeListField(std::string productId, std::string member, std::string value, QString logLine);
  QString displayNameOf(const std::string& productId) const;
  // Sends a label action; a failure becomes the error feedback. True when the service took it.
  QCoro::Task<bool> sendTagAction(QCoro::Task<boost::json::array> action);

  store::StoreDataProvider& provider_;
  service::AppLog& log_;
  PriceEnqueue& queue_;
  std::function<std::string()> zoneKey_;

  bool addProductOpen_ = false;
  bool importProductsOpen_ = false;
  bool importPricesOpen_ = false;
  bool importTagsOpen_ = false;
  bool importMapOpen_ = false;
  QString editProductId_;
  FeedbackType feedbackType_ = FeedbackType::None;
  QString feedbackText_;
  std::optional<DeleteConfirm> deleteConfirm_;
  bool deleteBusy_ = false;
  bool saveBusy_ = false;
  service::OwnedTasks tasks_;  // last: its tasks are let go before what they use
};

}  // namespace lumaro::app::workspace
