/*
 * Builds, edits and submits the product card in two modes, adding and editing. The edited values
 * live in form_; both rebuild methods end in showForm, and refreshRows derives the field, design
 * and department rows from the form and emits formChanged. Opening and closing go through the
 * catalogue: the dialog changes the catalogue's state, and the catalogue's signals come back to
 * set open_. The setters change only the form, and submit hands it to the catalogue, which does
 * the saving.
 */
#include "app/workspace/product_dialog.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

#include "app/service/text_conversion.h"
#include "app/workspace/product_catalog.h"
#include "core/store/design_templates.h"
#include "core/store/price.h"
#include "core/workspace/device_types.h"

namespace lumaro::app::workspace {

namespace {

namespace form = lumaro::workspace;
using lumaro::store::trimWhitespace;

// Both keys name the one internalCode member, so reading in formValue and writing in setFieldValue
// must go through this same test.
bool isSkuKey(std::string_view key) { return key == "sku" || key == "internalCode"; }

// The text a field of the card shows.
std::string formValue(const form::ProductForm& product, std::string_view key) {
  if (key == "name") return product.name;
  if (key == "ean") return product.ean;
  if (key == "price") return product.price;
  if (key == "brand") return product.brand;
  if (isSkuKey(key)) return product.internalCode;
  const auto* value = product.attributes.if_contains(key);
  return value ? form::attributeText(*value) : std::string();
}

// Accepts a null design. A missing member, one that is not a string and an empty string all give
// nullopt, so callers can chain value_or for their fallback.
std::optional<std::string> designMember(const boost::json::object* design, std::string_view key) {
  const auto* value = design ? design->if_contains(key) : nullptr;
  const auto* text = value ? value->if_string() : nullptr;
  if (!text || text->empty()) return std::nullopt;
  return std::string(*text);
}

// Falls back to the id itself when there is no snapshot, no department with that id, or no label
// on it, so a department "r7" without a label is shown as "r7".
QString repartoLabelOf(const store::StoreDataProvider& provider, const std::string& repartoId) {
  const auto& snapshot = provider.snapshot();
  if (snapshot && snapshot->repartos) {
    for (const auto& reparto : *snapshot->repartos) {
      if (reparto.id && std::string_view(*reparto.id) == repartoId && reparto.label) return toQString(*reparto.label);
    }
  }
  return toQString(repartoId);
}

}  // namespace

ProductDialog::ProductDialog(Mode mode, store::StoreDataProvider& provider, ProductCatalog& catalog, QObject* parent)
    : QObject(parent),
      mode_(mode),
      provider_(provider),
      catalog_(catalog),
      fields_({{"key", [](const ProductFieldRow& row) { return QVariant(row.key); }},
               {"label", [](const ProductFieldRow& row) { return QVariant(row.label); }},
               {"value", [](const ProductFieldRow& row) { return QVariant(row.value); }},
               {"scannable", [](const ProductFieldRow& row) { return QVariant(row.scannable); }}}),
      repartoChoices_({{"choiceId", [](const ChoiceRow& row) { return QVariant(row.id); }},
                       {"label", [](const ChoiceRow& row) { return QVariant(row.label); }}}),
      templateChoices_({{"choiceId", [](const ChoiceRow& row) { return QVariant(row.id); }},
                        {"label", [](const ChoiceRow& row) { return QVariant(row.label); }}}) {
  connect(&provider_, &store::StoreDataProvider::snapshotChanged, this, &ProductDialog::followStore);
  imageUploader_.setProvider(&provider_);
  connect(&imageUploader_, &ImageUploader::uploaded, this, &ProductDialog::setImage);
  if (mode_ == Mode::Add) {
    connect(&catalog_, &ProductCatalog::dialogsChanged, this, [this] {
      // dialogsChanged also fires for the import dialogs. Comparing with open_ limits the rebuild
      // to the change from closed to open, so another dialog's change does not wipe what was
      // typed.
      const bool opening = catalog_.addProductOpen() && !open_;
      if (opening) rebuildForAdd();  // a fresh form each time it opens
      setOpen(catalog_.addProductOpen());
    });
  } else {
    repartoChoosable_ = true;
    connect(&catalog_, &ProductCatalog::editProductChanged, this, &ProductDialog::followEditedProduct);
  }
}

// Returns a reference, so the empty case needs a static array that outlives the call. The snapshot
// is read anew on each call, which keeps the result in step with the store.
const boost::json::array& ProductDialog::designs() const {
  static const boost::json::array none;
  const auto& snapshot = provider_.snapshot();
  return snapshot && snapshot->designTemplates ? *snapshot->designTemplates : none;
}

// ---- state shown ----------------------------------------------------------------------------------

bool ProductDialog::showPrice() const {
  // The price is left out of the rows in refreshRows and shown on its own, so the card asks here
  // whether the form's design has a price field at all.
  return form::formHasPriceField(form::resolveFormFieldsFromTemplate(form::formDesign(form_, designs())));
}

// Strips the euro suffix for display only; form_.price keeps its text until setPrice replaces it.
QString ProductDialog::price() const { return toQString(lumaro::store::stripEuroSuffix(form_.price)); }
QString ProductDialog::repartoId() const { return toQString(form_.repartoId); }
QString ProductDialog::repartoLabel() const { return toQString(form_.repartoLabel); }
QString ProductDialog::deviceType() const { return toQString(form_.deviceType); }
QString ProductDialog::deviceCode() const { return toQString(form_.eslCode); }
QString ProductDialog::templateId() const { return toQString(form_.designTemplateId.value_or("")); }
QString ProductDialog::image() const { return toQString(form_.img.value_or("")); }

bool ProductDialog::hasImage() const {
  return form::hasProductImage(form_.img ? std::optional<std::string_view>(*form_.img) : std::nullopt);
}

QString ProductDialog::submitText() const {
  return mode_ == Mode::Add ? QStringLiteral("Aggiungere") : QStringLiteral("Salva");
}

QStringList ProductDialog::deviceTypes() const {
  const auto& snapshot = provider_.snapshot();
  // Without profiles an empty span is passed, so the list is still computed from the form's own
  // device type.
  const std::span<const lumaro::store::DeviceProfile> profiles =
      snapshot && snapshot->deviceProfiles ? std::span(*snapshot->deviceProfiles)
                                           : std::span<const lumaro::store::DeviceProfile>();
  QStringList types;
  for (const auto& type : form::getEnabledDeviceTypes(form_.deviceType, profiles)) types << toQString(type);
  return types;
}

// ---- building the form ----------------------------------------------------------------------------

void ProductDialog::setOpen(bool open) {
  if (open_ == open) return;
  open_ = open;
  emit openChanged();
}

void ProductDialog::followStore() {
  if (!open_) return;  // opening builds the form afresh
  // The add dialog follows its department and the designs while it is open.
  const auto& snapshot = provider_.snapshot();
  const auto current = snapshot ? snapshot->designTemplates : nullptr;
  // The pointers are compared, not the contents: a new designs array restarts the add form, as its
  // default design may differ. Any other store change only refreshes the rows and keeps the typed
  // values.
  if (mode_ == Mode::Add && open_ && current != shownDesigns_) {
    rebuildForAdd();
    return;
  }
  refreshRows();
}

void ProductDialog::followEditedProduct() {
  if (catalog_.editProductId().isEmpty()) {
    setOpen(false);  // the card keeps showing the product while it closes
    return;
  }
  // The form is built before openChanged is emitted, so listeners find the new product already in
  // place.
  rebuildForEdit();
  setOpen(true);
}

void ProductDialog::openAdd(const QString& repartoId, bool choosable) {
  if (mode_ != Mode::Add) return;
  // The department must be stored before the catalogue's flag is set, because the dialogsChanged
  // handler reads it through rebuildForAdd.
  callerReparto_ = repartoId;
  repartoChoosable_ = choosable;
  if (open_) rebuildForAdd();  // another department while it is open
  catalog_.setAddProductOpen(true);
}

// Starts from an empty form in the caller's department and preselects the operational design for
// the default device type. If that design is missing or has no name, the default template name is
// used; without an id, designTemplateId stays empty.
void ProductDialog::rebuildForAdd() {
  const std::string repartoId = callerReparto_.toStdString();
  auto fresh = form::emptyProductForm(repartoId, repartoLabelOf(provider_, repartoId).toStdString());
  const auto* design = lumaro::store::resolveOperationalDesign(designs(), lumaro::store::DEFAULT_DEVICE_TYPE);
  fresh.templateName = designMember(design, "name").value_or(std::string(lumaro::store::DEFAULT_TEMPLATE));
  fresh.designTemplateId = designMember(design, "id");
  showForm(std::move(fresh));
}

void ProductDialog::rebuildForEdit() {
  const std::string productId = catalog_.editProductId().toStdString();
  const auto* product = provider_.getProductById(productId);
  if (!product) return;
  // A product whose department is not found gets an empty id, and with it normally an empty label.
  const std::string repartoId = provider_.getRepartoIdForProduct(productId).value_or("");
  showForm(form::formFromProduct(*product, provider_.getTagForProduct(productId), repartoId,
                                 repartoLabelOf(provider_, repartoId).toStdString(), designs()));
}

void ProductDialog::showForm(form::ProductForm product) {
  form_ = std::move(product);
  const auto& snapshot = provider_.snapshot();
  // Remembers which designs array the form was built with, for followStore to compare against.
  shownDesigns_ = snapshot ? snapshot->designTemplates : nullptr;
  refreshRows();
}

// Recomputes all three lists from form_ and the current snapshot without changing the form, so it
// may be called after any edit or store change.
void ProductDialog::refreshRows() {
  // Taken before the local vector named designs below hides the method of that name.
  const auto& list = designs();
  std::vector<ProductFieldRow> rows;
  for (const auto& field : form::formFieldsWithoutPrice(form::resolveFormFieldsFromTemplate(form::formDesign(form_, list)))) {
    rows.push_back({toQString(field.key), toQString(field.label), toQString(formValue(form_, field.key)),
                    field.key == "ean"});
  }
  fields_.setRows(std::move(rows));

  std::vector<ChoiceRow> designs;
  for (const auto* design : lumaro::store::designsForDeviceType(list, form_.deviceType)) {
    designs.push_back({toQString(designMember(design, "id").value_or("")),
                       toQString(lumaro::store::designPickerLabel(*design))});
  }
  // With no design for the device type the picker still gets one row, labelled with the form's
  // template name, or with the default name if that is blank. Its id is empty, and setTemplateId
  // ignores an empty id, so choosing it changes nothing.
  if (designs.empty()) {
    const std::string_view name = trimWhitespace(form_.templateName);
    designs.push_back({QString(), toQString(name.empty() ? lumaro::store::DEFAULT_TEMPLATE : name)});
  }
  templateChoices_.setRows(std::move(designs));

  std::vector<ChoiceRow> repartos;
  const auto& snapshot = provider_.snapshot();
  if (snapshot && snapshot->repartos) {
    for (const auto& reparto : *snapshot->repartos) {
      const std::string id = reparto.id ? std::string(*reparto.id) : std::string();
      // A department without an id could not be selected, so it gets no row; one without a label
      // shows its id.
      if (id.empty()) continue;
      repartos.push_back({toQString(id), toQString(reparto.label ? std::string_view(*reparto.label) : id)});
    }
  }
  // Labels are ordered by Italian collation rather than by character code, and the stable sort
  // keeps departments with equal labels in snapshot order.
  QCollator italian{QLocale(QLocale::Italian, QLocale::Italy)};
  std::stable_sort(repartos.begin(), repartos.end(),
                   [&](const ChoiceRow& a, const ChoiceRow& b) { return italian.compare(a.label, b.label) < 0; });
  repartoChoices_.setRows(std::move(repartos));
  emit formChanged();
}

// ---- editing --------------------------------------------------------------------------------------

void ProductDialog::setFieldValue(const QString& key, const QString& value) {
  if (!enabled()) return;
  const std::string name = key.toStdString();
  std::string text = value.toStdString();
  if (name == "name") {
    form_.name = std::move(text);
  } else if (name == "ean") {
    form_.ean = std::move(text);
  } else if (name == "price") {
    form_.price = std::move(text);
  } else if (name == "brand") {
    form_.brand = std::move(text);
  } else if (isSkuKey(name)) {
    form_.internalCode = std::move(text);
  } else {
    form_.attributes[name] = text;
  }
  refreshRows();
}

void ProductDialog::setPrice(const QString& price) { setFieldValue(QStringLiteral("price"), price); }

void ProductDialog::setRepartoId(const QString& repartoId) {
  if (!enabled() || !repartoChoosable_) return;
  form_.repartoId = repartoId.toStdString();
  // The label is kept in the form beside the id, so the two must change together.
  form_.repartoLabel = repartoLabelOf(provider_, form_.repartoId).toStdString();
  refreshRows();
}

void ProductDialog::setDeviceType(const QString& type) {
  if (!enabled()) return;
  // The type is normalised before the lookup, as the design choices are later selected by this
  // same value. The previous design is then replaced by the new type's operational one, since the
  // picker offers only designs for the current type.
  form_.deviceType = lumaro::store::normalizeTagType(type.toStdString());
  const auto* design = lumaro::store::resolveOperationalDesign(designs(), form_.deviceType);
  form_.templateName = designMember(design, "name").value_or(std::string(lumaro::store::DEFAULT_TEMPLATE));
  form_.designTemplateId = designMember(design, "id");
  refreshRows();
}

void ProductDialog::setDeviceCode(const QString& code) {
  if (!enabled()) return;
  form_.eslCode = code.toStdString();
  // Device code and image are not read by formValue, so a plain notification is enough here and in
  // setImage.
  emit formChanged();
}

// Accepts only a design offered for the current device type; an unknown id leaves the form as it
// was. A design without a name keeps the previous template name.
void ProductDialog::setTemplateId(const QString& designId) {
  if (!enabled() || designId.isEmpty()) return;
  const std::string wanted = designId.toStdString();
  for (const auto* design : lumaro::store::designsForDeviceType(designs(), form_.deviceType)) {
    if (designMember(design, "id") != wanted) continue;
    form_.designTemplateId = wanted;
    form_.templateName = designMember(design, "name").value_or(form_.templateName);
    refreshRows();
    return;
  }
}

void ProductDialog::setImage(const QString& url) {
  if (!enabled()) return;
  form_.img = url.toStdString();
  emit formChanged();
}

void ProductDialog::chooseImageFile(const QUrl& file) {
  if (!enabled()) return;
  imageUploader_.upload(file, ImageUploader::Kind::Product);
}

// A blank scan is dropped so that it cannot erase the code already entered. Otherwise surrounding
// white space goes and the rest replaces the ean, so " 12345 " is stored as "12345".
void ProductDialog::applyScannedCode(const QString& code) {
  if (code.trimmed().isEmpty()) return;
  setFieldValue(QStringLiteral("ean"), code.trimmed());
}

void ProductDialog::submit() {
  if (!open_) return;
  if (mode_ == Mode::Add) {
    auto added = form::submitAddForm(form_, designs());
    // Copied out first because added is moved in the same call, and the order in which arguments
    // are evaluated is not fixed.
    const std::string repartoId = added.repartoId;
    catalog_.startAddProduct(repartoId, std::move(added));
    // The add dialog closes without waiting for the result, whereas the edit branch leaves the
    // dialog open after starting the save.
    close();
    return;
  }
  // The stored product is looked up again at submission, so the form is submitted against the
  // store's present state. If the product is gone, nothing is sent.
  const auto* product = provider_.getProductById(catalog_.editProductId().toStdString());
  if (!enabled() || !product) return;
  catalog_.startSaveEditProduct(form::submitEditForm(form_, *product, designs()));
}

// Only the catalogue's state is changed here; open_ follows through the signal handlers. Clearing
// the edited id is what closes the edit dialog.
void ProductDialog::close() {
  if (mode_ == Mode::Add) {
    catalog_.setAddProductOpen(false);
    return;
  }
  catalog_.editProductItem({});
}

void ProductDialog::requestDelete() {
  // Goes through the catalogue's delete confirmation rather than deleting directly; in add mode
  // there is no stored product, so nothing happens.
  if (mode_ == Mode::Edit) catalog_.handleDeleteProduct(catalog_.editProductId());
}

}  // namespace lumaro::app::workspace
