// The add and edit product dialogs' model: one card whose fields follow the
// chosen label design, a price input when the design prints a price, the
// department, the device type and code, and the design. The add dialog hands
// its result to the catalogue's addProduct, the edit dialog to saveEditProduct.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "app/store/store_data_provider.h"
#include "app/workspace/image_upload.h"
#include "app/views/row_model.h"
#include "core/workspace/product_form.h"

namespace lumaro::app::workspace {

class ProductCatalog;

// One input of the card.
struct ProductFieldRow {
  QString key;
  QString label;
  QString value;
  bool scannable = false;  // the EAN: a barcode can fill it

  friend bool operator==(const ProductFieldRow&, const ProductFieldRow&) = default;
};

// One entry of a choice: a department or a design.
struct ChoiceRow {
  QString id;
  QString label;

  friend bool operator==(const ChoiceRow&, const ChoiceRow&) = default;
};

class ProductDialog : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Held by the workspace controller")
  Q_PROPERTY(Mode mode READ mode CONSTANT)
  Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
  Q_PROPERTY(bool enabled READ enabled CONSTANT)
  Q_PROPERTY(QAbstractItemModel* fields READ fields CONSTANT)
  Q_PROPERTY(bool showPrice READ showPrice NOTIFY formChanged)
  Q_PROPERTY(QString price READ price NOTIFY formChanged)
  Q_PROPERTY(QString pricePlaceholder READ pricePlaceholder CONSTANT)
  Q_PROPERTY(QString currencySign READ currencySign CONSTANT)
  Q_PROPERTY(QString repartoCaption READ repartoCaption CONSTANT)
  Q_PROPERTY(bool repartoChoosable READ repartoChoosable NOTIFY formChanged)
  Q_PROPERTY(QString repartoId READ repartoId NOTIFY formChanged)
  Q_PROPERTY(QString repartoLabel READ repartoLabel NOTIFY formChanged)
  Q_PROPERTY(QAbstractItemModel* repartoChoices READ repartoChoices CONSTANT)
  Q_PROPERTY(QString deviceTypeCaption READ deviceTypeCaption CONSTANT)
  Q_PROPERTY(QStringList deviceTypes READ deviceTypes NOTIFY formChanged)
  Q_PROPERTY(QString deviceType READ deviceType NOTIFY formChanged)
  Q_PROPERTY(QString deviceCodeCaption READ deviceCodeCaption CONSTANT)
  Q_PROPERTY(QString deviceCode READ deviceCode NOTIFY formChanged)
  Q_PROPERTY(QString templateCaption READ templateCaption CONSTANT)
  Q_PROPERTY(QAbstractItemModel* templateChoices READ templateChoices CONSTANT)
  Q_PROPERTY(QString templateId READ templateId NOTIFY formChanged)
  Q_PROPERTY(QString image READ image NOTIFY formChanged)
  Q_PROPERTY(bool hasImage READ hasImage NOTIFY formChanged)
  // The chosen picture's upload: `busy` while it runs.
  Q_PROPERTY(lumaro::app::workspace::ImageUploader* imageUploader READ imageUploader CONSTANT)
  Q_PROPERTY(QString submitText READ submitText CONSTANT)
  Q_PROPERTY(bool showDelete READ showDelete CONSTANT)
  Q_PROPERTY(QString deleteText READ deleteText CONSTANT)
  Q_PROPERTY(QString scanButtonText READ scanButtonText CONSTANT)
  Q_PROPERTY(QString scanHint READ scanHint CONSTANT)

 public:
  enum class Mode { Add, Edit };
  Q_ENUM(Mode)

  ProductDialog(Mode mode, store::StoreDataProvider& provider, ProductCatalog& catalog, QObject* parent = nullptr);

  Mode mode() const { return mode_; }
  bool isOpen() const { return open_; }
  // Every input is disabled while the store cannot be saved.
  bool enabled() const { return provider_.canPersist(); }
  QAbstractItemModel* fields() { return &fields_; }
  bool showPrice() const;
  QString price() const;
  QString pricePlaceholder() const { return QStringLiteral("0,00"); }
  QString currencySign() const { return QStringLiteral("€"); }
  QString repartoCaption() const { return QStringLiteral("Reparto"); }
  bool repartoChoosable() const { return repartoChoosable_; }
  QString repartoId() const;
  QString repartoLabel() const;
  QAbstractItemModel* repartoChoices() { return &repartoChoices_; }
  QString deviceTypeCaption() const { return QStringLiteral("Device Type"); }
  QStringList deviceTypes() const;
  QString deviceType() const;
  QString deviceCodeCaption() const { return QStringLiteral("Device Code"); }
  QString deviceCode() const;
  QString templateCaption() const { return QStringLiteral("Template"); }
  QAbstractItemModel* templateChoices() { return &templateChoices_; }
  QString templateId() const;
  QString image() const;
  bool hasImage() const;
  QString submitText() const;
  bool showDelete() const { return mode_ == Mode::Edit; }
  QString deleteText() const { return QStringLiteral("Elimina"); }
  QString scanButtonText() const { return QStringLiteral("Scansiona codice a barre"); }
  QString scanHint() const { return QStringLiteral("Inquadra il codice a barre del prodotto"); }

  const lumaro::workspace::ProductForm& form() const { return form_; }

  // The add dialog opens on the caller's department; `choosable` lets the user pick another.
  Q_INVOKABLE void openAdd(const QString& repartoId, bool choosable);
  Q_INVOKABLE void setFieldValue(const QString& key, const QString& value);
  Q_INVOKABLE void setPrice(const QString& price);
  Q_INVOKABLE void setRepartoId(const QString& repartoId);
  Q_INVOKABLE void setDeviceType(const QString& type);
  Q_INVOKABLE void setDeviceCode(const QString& code);
  Q_INVOKABLE void setTemplateId(const QString& designId);
  Q_INVOKABLE void setImage(const QString& url);
  ImageUploader* imageUploader() { return &imageUploader_; }
  // A picture file chosen for the product: uploaded (when the store can
  // persist and no upload runs), its address then put into the form. A failed
  // upload changes nothing and shows nothing.
  Q_INVOKABLE void chooseImageFile(const QUrl& file);
  // A code read by the barcode scanner replaces the EAN; an empty one changes nothing.
  Q_INVOKABLE void applyScannedCode(const QString& code);
  Q_INVOKABLE void submit();
  // Escape and the close button.
  Q_INVOKABLE void close();
  Q_INVOKABLE void requestDelete();

 signals:
  void openChanged();
  void formChanged();

 private:
  const boost::json::array& designs() const;
  void rebuildForAdd();
  void rebuildForEdit();
  void showForm(lumaro::workspace::ProductForm form);
  void refreshRows();
  void setOpen(bool open);
  void followStore();
  void followEditedProduct();

  Mode mode_;
  store::StoreDataProvider& provider_;
  ProductCatalog& catalog_;
  bool open_ = false;
  bool repartoChoosable_ = false;
  QString callerReparto_;
  lumaro::workspace::ProductForm form_;
  std::shared_ptr<const boost::json::array> shownDesigns_;
  views::RowModel<ProductFieldRow> fields_;
  views::RowModel<ChoiceRow> repartoChoices_;
  views::RowModel<ChoiceRow> templateChoices_;
  ImageUploader imageUploader_;
};

}  // namespace lumaro::app::workspace
