/*
 * Carries out product changes through the store data provider: adding, editing, moving, deleting,
 * and assigning a department to a fixture. The entry points for the views hand a coroutine to
 * run(), which reports its end with actionFinished. A coroutine checks its preconditions, awaits
 * the provider's write and then, where the label is affected, marks the product in the price
 * queue. Failed writes become feedback and a log line, and the coroutine answers false. The
 * catalog may be destroyed during an await, so a QPointer taken beforehand tells whether feedback,
 * queue and log may still be touched.
 */
#include "app/workspace/product_catalog.h"

#include <QPointer>
#include <algorithm>

#include "app/service/text_conversion.h"
#include "app/workspace/price_enqueue.h"
#include "core/store/price.h"
#include "core/store/store_ops_errors.h"

namespace lumaro::app::workspace {

namespace {

using lumaro::store::trimWhitespace;
using service::LogLevel;
namespace form = lumaro::workspace;

std::string trimmed(std::string_view text) { return std::string(trimWhitespace(text)); }

QString userMessage(const std::exception& error) { return toQString(lumaro::store::storeOpsUserMessage(error)); }

lumaro::store::ProductFields fieldsOf(const form::ProductForm& product) {
  lumaro::store::ProductFields fields;
  fields.name = product.name;
  fields.ean = product.ean;
  fields.price = product.price;
  fields.img = product.img;
  fields.brand = product.brand;
  fields.internalCode = product.internalCode;
  fields.attributes = product.attributes;
  return fields;
}

// A form without a design template passes an empty id.
lumaro::store::DeviceChoice deviceChoiceOf(const form::ProductForm& product) {
  return {product.deviceType, product.templateName, product.designTemplateId.value_or("")};
}

}  // namespace

ProductCatalog::ProductCatalog(Context context, QObject* parent)
    : QObject(parent),
      provider_(context.provider),
      log_(context.log),
      queue_(context.queue),
      zoneKey_(std::move(context.zoneKey)),
      tasks_(context.log) {}

ProductCatalog::~ProductCatalog() = default;

// ---- dialogs and feedback -------------------------------------------------------------------------

void ProductCatalog::setDialogOpen(bool& flag, bool open) {
  // The dialog flags share one signal, so setting a flag to the value it already has must stay
  // silent.
  if (flag == open) return;
  flag = open;
  emit dialogsChanged();
}

void ProductCatalog::setAddProductOpen(bool open) { setDialogOpen(addProductOpen_, open); }
void ProductCatalog::setImportProductsOpen(bool open) { setDialogOpen(importProductsOpen_, open); }
void ProductCatalog::setImportPricesOpen(bool open) { setDialogOpen(importPricesOpen_, open); }
void ProductCatalog::setImportTagsOpen(bool open) { setDialogOpen(importTagsOpen_, open); }
void ProductCatalog::setImportMapOpen(bool open) { setDialogOpen(importMapOpen_, open); }

void ProductCatalog::editProductItem(const QString& productId) {
  // An empty id means that no product is being edited; a finished save and a delete pass it to
  // close the editor.
  if (editProductId_ == productId) return;
  editProductId_ = productId;
  emit editProductChanged();
}

void ProductCatalog::clearProductFeedback() { setFeedback(FeedbackType::None, {}); }

void ProductCatalog::setFeedback(FeedbackType type, const QString& text) {
  // The same message twice in a row gives no second signal, so a view cannot count failures by it.
  if (feedbackType_ == type && feedbackText_ == text) return;
  feedbackType_ = type;
  feedbackText_ = text;
  emit productFeedbackChanged();
}

void ProductCatalog::fail(const QString& logPrefix, const std::exception& error) {
  const QString message = userMessage(error);
  setFeedback(FeedbackType::Error, message);
  // The prefix goes to the log alone; the user sees the bare message.
  log_.append(logPrefix + message, LogLevel::error);
}

void ProductCatalog::run(QCoro::Task<bool> task, Action action, const QString& label) {
  // The lambda captures nothing on purpose: captures live in the lambda object, which is gone when
  // run() returns, while parameters are kept in the coroutine's own frame until it ends.
  auto reporting = [](QPointer<ProductCatalog> catalog, QCoro::Task<bool> work, Action which) -> QCoro::Task<void> {
    const bool ok = co_await std::move(work);
    // False covers a refusal as well as a failure. Moving a product to the department it is
    // already in, for example, ends with false and no feedback.
    if (catalog) emit catalog->actionFinished(which, ok);
  };
  tasks_.start(reporting(QPointer<ProductCatalog>(this), std::move(task), action), label);
}

std::optional<std::string> ProductCatalog::knownRepartoOf(const std::string& productId) const {
  // None therefore means either that the store cannot be written or that the product has no known
  // department; callers treat both as a refusal.
  if (!provider_.canPersist()) return std::nullopt;
  return provider_.getRepartoIdForProduct(productId);
}

QString ProductCatalog::displayNameOf(const std::string& productId) const {
  const auto* product = provider_.getProductById(productId);
  // An empty name falls through to the trimmed EAN, and without that to a general phrase: name ""
  // with EAN " 123 " gives "123".
  if (product && product->name && !std::string_view(*product->name).empty()) return toQString(*product->name);
  const std::string ean = product && product->ean ? trimmed(*product->ean) : std::string();
  return ean.empty() ? QStringLiteral("questo prodotto") : toQString(ean);
}

// ---- adding and editing -----------------------------------------------------------------------

QCoro::Task<bool> ProductCatalog::addProduct(std::string repartoId, form::ProductForm product) {
  QPointer<ProductCatalog> self(this);
  try {
    auto adding = provider_.addProduct(repartoId, fieldsOf(product));
    const auto added = co_await std::move(adding);
    // The product has been added, so the answer stays true; the label binding is skipped.
    if (!self) co_return true;
    const std::string code = trimmed(product.eslCode);
    // The label is bound on its own: the product is there whatever the binding does.
    if (!code.empty()) {
      // Runs as a task of its own, so the answer does not wait for the binding. The values travel
      // as parameters because the lambda object no longer exists when the binding resumes.
      tasks_.start(
          [](store::StoreDataProvider& provider, std::string productId, std::string eslCode,
             lumaro::store::DeviceChoice choice) -> QCoro::Task<void> {
            auto binding = provider.upsertProductDevice(productId, eslCode, choice);
            co_await std::move(binding);
          }(provider_, added.id, code, deviceChoiceOf(product)),
          QStringLiteral("Aggiunta prodotto non riuscita"));
    }
    co_return true;
  } catch (const std::exception& error) {
    if (self) fail(QStringLiteral("Aggiunta prodotto non riuscita: "), error);
  }
  co_return false;
}

QCoro::Task<bool> ProductCatalog::saveEditProduct(form::ProductForm edited) {
  // One save at a time; a second call is refused without feedback.
  if (!provider_.canPersist() || saveBusy_) co_return false;
  const auto* editing = provider_.getProductById(editProductId_.toStdString());
  if (!editing) co_return false;
  // A copy, because the product is still needed after the awaits below, when the provider's
  // pointer need no longer hold. The tag is copied for the same reason.
  const lumaro::store::Product product = *editing;
  const auto own = provider_.getRepartoIdForProduct(product.id);
  // A product without a department of its own is taken to be in the zone open in the panel; with
  // neither there is nowhere to write it, and the save is refused.
  const std::string current = own ? *own : zoneKey_();
  if (!own && current.empty()) co_return false;
  const std::string wanted = trimmed(edited.repartoId);
  // A blank department in the form means "stay". With current "A", the form's " B " gives target
  // "B" and a move, while "  " gives "A" and no move.
  const std::string target = wanted.empty() ? current : wanted;
  const auto* tagNow = provider_.getTagForProduct(product.id);
  const std::optional<lumaro::store::EslTag> tag = tagNow ? std::optional(*tagNow) : std::nullopt;
  // Compares the values from before the edit with the form. It is used at the end, once the writes
  // have gone through.
  const bool labelStale = form::tagPaintFieldsChanged(form::paintFieldsOf(product, tag ? &*tag : nullptr),
                                                      form::paintFieldsOf(edited)) ||
                          form::tagExtrasChanged(product, tag ? &*tag : nullptr, edited);

  QPointer<ProductCatalog> self(this);
  saveBusy_ = true;
  emit saveBusyChanged();
  bool saved = false;
  try {
    // The order matters: the update names the department the product is in now, so the move to
    // another one comes last. An exception skips the remaining writes, and those already made are
    // not undone here.
    auto updating =
        provider_.updateProduct(current, product.id, form::editProductPatch(product, edited, provider_.nowMs()));
    co_await std::move(updating);
    auto binding = provider_.upsertProductDevice(product.id, edited.eslCode, deviceChoiceOf(edited));
    co_await std::move(binding);
    if (target != current) {
      auto moving = provider_.moveProductToReparto(current, product.id, target);
      co_await std::move(moving);
    }
    saved = true;
  } catch (const std::exception& error) {
    if (self) fail(QStringLiteral("Salvataggio prodotto non riuscito: "), error);
  }
  if (!self) co_return saved;
  // Lowered after a failure too. The editor then stays open, because editProductId_ is cleared
  // further down, after a successful save.
  saveBusy_ = false;
  emit saveBusyChanged();
  if (!saved) co_return false;
  // Queued after the save, so a failed save leaves the price queue untouched.
  if (labelStale) queue_.markPricePending(product.id, edited.price, true);
  editProductItem({});
  co_return true;
}

void ProductCatalog::startAddProduct(std::string repartoId, form::ProductForm product) {
  run(addProduct(std::move(repartoId), std::move(product)), Action::Add,
      QStringLiteral("Aggiunta prodotto non riuscita"));
}

void ProductCatalog::startSaveEditProduct(form::ProductForm product) {
  run(saveEditProduct(std::move(product)), Action::SaveEdit, QStringLiteral("Salvataggio prodotto non riuscito"));
}

// ---- list and zone edits ------------------------------------------------------------------------

QCoro::Task<bool> ProductCatalog::sendProductPatch(std::string repartoId, std::string productId,
                                                   lumaro::store::ProductPatch patch) {
  QPointer<ProductCatalog> self(this);
  try {
    auto updating = provider_.updateProduct(repartoId, productId, std::move(patch));
    co_await std::move(updating);
    co_return true;
  } catch (const std::exception& error) {
    // The empty prefix makes the log line the bare message, since this helper does not know which
    // field was being written.
    if (self) fail({}, error);
  }
  co_return false;
}

QCoro::Task<bool> ProductCatalog::writeLabelField(std::string repartoId, std::string productId, std::string member,
                                                  std::string value, QString logLine) {
  QPointer<ProductCatalog> self(this);
  // The product id is copied, not moved, because the queue needs it after the await.
  auto sending = sendProductPatch(std::move(repartoId), productId, {{member, value}});
  const bool sent = co_await std::move(sending);
  // With the catalog gone the answer is still true, as the write went through; the queue mark and
  // the log line are left out.
  if (!sent || !self) co_return sent;
  queue_.markTagUpdatePending(productId);
  log_.append(logLine, LogLevel::info);
  co_return true;
}

QCoro::Task<bool> ProductCatalog::writeListField(std::string productId, std::string member, std::string value,
                                                 QString logLine) {
  const auto repartoId = knownRepartoOf(productId);
  // Refused without feedback, so the view learns of it just through actionFinished.
  if (!repartoId) co_return false;
  auto writing = writeLabelField(*repartoId, std::move(productId), std::move(member), std::move(value), logLine);
  co_return co_await std::move(writing);
}

namespace {
// Makes a cleared EAN or SKU visible in the log instead of ending the line after the colon.
QString orDash(const std::string& text) { return text.empty() ? QStringLiteral("—") : toQString(text); }
}  // namespace

QCoro::Task<bool> ProductCatalog::changeListName(std::string productId, std::string name) {
  name = trimmed(name);
  // Must be built before the name is moved into the call below. A typed "  Latte " is stored as
  // "Latte" and logged as "Nome aggiornato: Latte".
  const QString line = QStringLiteral("Nome aggiornato: ") + toQString(name);
  return writeListField(std::move(productId), "name", std::move(name), line);
}

QCoro::Task<bool> ProductCatalog::changeListEan(std::string productId, std::string ean) {
  ean = trimmed(ean);
  const QString line = QStringLiteral("EAN aggiornato: ") + orDash(ean);
  return writeListField(std::move(productId), "ean", std::move(ean), line);
}

QCoro::Task<bool> ProductCatalog::changeListInternalCode(std::string productId, std::string sku) {
  sku = trimmed(sku);
  const QString line = QStringLiteral("SKU aggiornato: ") + orDash(sku);
  return writeListField(std::move(productId), "internalCode", std::move(sku), line);
}

QCoro::Task<bool> ProductCatalog::changeProductField(std::string productId, std::string field, std::string value) {
  std::string zone = zoneKey_();
  // Writes under the department open in the zone panel, not one looked up for the product, so
  // without an open zone nothing is sent. The field's name becomes the patch member, hence the
  // limit to these two.
  if (zone.empty() || (field != "name" && field != "ean")) co_return false;
  value = trimmed(value);
  const QString prefix = field == "name" ? QStringLiteral("Nome aggiornato: ") : QStringLiteral("EAN aggiornato: ");
  const QString line = prefix + toQString(value);
  auto writing = writeLabelField(std::move(zone), std::move(productId), std::move(field), std::move(value), line);
  co_return co_await std::move(writing);
}

QCoro::Task<bool> ProductCatalog::changeListImage(std::string productId, std::string url) {
  const auto repartoId = knownRepartoOf(productId);
  if (!repartoId) co_return false;
  QPointer<ProductCatalog> self(this);
  auto sending = sendProductPatch(*repartoId, productId, {{"img", url}});
  const bool sent = co_await std::move(sending);
  if (!sent) co_return false;
  // Unlike a name or an EAN, a new image does not mark the label for an update.
  if (self) log_.append(QStringLiteral("Immagine prodotto aggiornata"), LogLevel::info);
  co_return true;
}

QCoro::Task<bool> ProductCatalog::changeListReparto(std::string productId, std::string fromRepartoId,
                                                    std::string toRepartoId) {
  if (!provider_.canPersist()) co_return false;
  // The provider's answer wins over the department the caller passed, which serves when the
  // provider knows none.
  const std::string current = provider_.getRepartoIdForProduct(productId).value_or(fromRepartoId);
  if (current == toRepartoId) co_return false;
  // The id stands in when the department is not in the snapshot or has no label. The text is
  // worked out before the await, while the snapshot reference is fresh.
  QString targetLabel = toQString(toRepartoId);
  if (const auto& snapshot = provider_.snapshot(); snapshot && snapshot->repartos) {
    for (const auto& reparto : *snapshot->repartos) {
      if (reparto.id && std::string_view(*reparto.id) == toRepartoId && reparto.label) {
        targetLabel = toQString(*reparto.label);
      }
    }
  }
  QPointer<ProductCatalog> self(this);
  try {
    auto moving = provider_.moveProductToReparto(current, productId, toRepartoId);
    co_await std::move(moving);
  } catch (const std::exception& error) {
    if (self) fail(QStringLiteral("Cambio reparto non riuscito: "), error);
    // Failure has to leave here, or the success line below would be logged as well.
    co_return false;
  }
  if (self) log_.append(QStringLiteral("Reparto aggiornata: ") + targetLabel, LogLevel::info);
  co_return true;
}

QCoro::Task<bool> ProductCatalog::changeListPriceType(std::string productId, std::string value) {
  const auto repartoId = knownRepartoOf(productId);
  const auto* product = provider_.getProductById(productId);
  if (!repartoId || !product) co_return false;
  const std::string wanted(form::normalizeProductPriceType(value));
  // Both sides are normalized, a missing type counting as empty text, so two spellings of one type
  // are no change and cause no write.
  const std::string own(form::normalizeProductPriceType(product->priceType ? std::string_view(*product->priceType) : ""));
  if (wanted == own) co_return false;
  QPointer<ProductCatalog> self(this);
  auto sending = sendProductPatch(*repartoId, productId, {{"priceType", wanted}});
  const bool sent = co_await std::move(sending);
  if (!sent) co_return false;
  // A product without a tag has no label to redraw, so it stays out of the queue. The tag is
  // looked up after the write, which also counts one bound in the meantime.
  if (self && provider_.getTagForProduct(productId)) queue_.markTagUpdatePending(productId);
  co_return true;
}

void ProductCatalog::handleListNameChange(const QString& productId, const QString& name) {
  run(changeListName(productId.toStdString(), name.toStdString()), Action::ListEdit, QStringLiteral("Nome"));
}

void ProductCatalog::handleListEanChange(const QString& productId, const QString& ean) {
  run(changeListEan(productId.toStdString(), ean.toStdString()), Action::ListEdit, QStringLiteral("EAN"));
}

void ProductCatalog::handleListInternalCodeChange(const QString& productId, const QString& sku) {
  run(changeListInternalCode(productId.toStdString(), sku.toStdString()), Action::ListEdit, QStringLiteral("SKU"));
}

void ProductCatalog::handleProductFieldChange(const QString& productId, const QString& field, const QString& value) {
  run(changeProductField(productId.toStdString(), field.toStdString(), value.toStdString()), Action::ListEdit,
      QStringLiteral("Zona"));
}

void ProductCatalog::handleListImageChange(const QString& productId, const QString& url) {
  run(changeListImage(productId.toStdString(), url.toStdString()), Action::ListEdit, QStringLiteral("Immagine"));
}

void ProductCatalog::handleListRepartoChange(const QString& productId, const QString& fromRepartoId,
                                             const QString& toRepartoId) {
  run(changeListReparto(productId.toStdString(), fromRepartoId.toStdString(), toRepartoId.toStdString()),
      Action::ListEdit, QStringLiteral("Cambio reparto non riuscito"));
}

void ProductCatalog::handleListPriceTypeChange(const QString& productId, const QString& value) {
  run(changeListPriceType(productId.toStdString(), value.toStdString()), Action::ListEdit,
      QStringLiteral("Tipo prezzo"));
}

// ---- deleting -------------------------------------------------------------------------------------

QString ProductCatalog::deleteConfirmTitle() const {
  if (!deleteConfirm_) return {};
  return deleteConfirm_->productIds.size() == 1 ? QStringLiteral("Eliminare prodotto?")
                                                : QStringLiteral("Eliminare prodotti?");
}

QString ProductCatalog::deleteConfirmMessage() const {
  if (!deleteConfirm_) return {};
  if (deleteConfirm_->productIds.size() == 1) {
    return QStringLiteral("Eliminare \"%1\"? Questa azione non può essere annullata.").arg(deleteConfirm_->displayName);
  }
  return QStringLiteral("Eliminare %1 prodotti? Questa azione non può essere annullata.")
      .arg(deleteConfirm_->productIds.size());
}

QString ProductCatalog::deleteButtonText() const {
  // Follows deleteBusy_, so deleteChanged has to be emitted whenever that flag changes.
  return deleteBusy_ ? QStringLiteral("Eliminazione…") : QStringLiteral("Elimina");
}

void ProductCatalog::handleDeleteProduct(const QString& productId) {
  const std::string id = productId.toStdString();
  // Nothing opens for a product that is unknown or in no department, because deleteConfirmed()
  // would filter it out anyway.
  if (!provider_.canPersist() || deleteBusy_ || !provider_.getProductById(id) ||
      !provider_.getRepartoIdForProduct(id)) {
    return;
  }
  // The name is taken now, so the question keeps its wording if the product changes while the
  // dialog is open.
  deleteConfirm_ = DeleteConfirm{{id}, displayNameOf(id)};
  emit deleteChanged();
}

void ProductCatalog::handleDeleteProducts(const QStringList& productIds) {
  if (!provider_.canPersist() || deleteBusy_ || productIds.isEmpty()) return;
  // A list of one takes the single route and so gets the product's name and the checks made there.
  // Several ids are stored unchecked and filtered on confirmation: of 3 asked about, one may be
  // gone by then, and the final text says 2.
  if (productIds.size() == 1) {
    handleDeleteProduct(productIds.front());
    return;
  }
  DeleteConfirm confirm;
  for (const auto& id : productIds) confirm.productIds.push_back(id.toStdString());
  confirm.displayName = QStringLiteral("%1 prodotti").arg(productIds.size());
  deleteConfirm_ = std::move(confirm);
  emit deleteChanged();
}

void ProductCatalog::cancelDeleteProduct() {
  // A running delete cannot be cancelled; it clears the question itself when it succeeds.
  if (deleteBusy_ || !deleteConfirm_) return;
  deleteConfirm_.reset();
  emit deleteChanged();
}

QCoro::Task<bool> ProductCatalog::deleteConfirmed() {
  if (!deleteConfirm_ || deleteBusy_) co_return false;
  std::vector<std::string> kept;
  QString singleName;
  for (const auto& id : deleteConfirm_->productIds) {
    // Checked again because the store may have changed while the question was open.
    if (provider_.getProductById(id) && provider_.getRepartoIdForProduct(id)) kept.push_back(id);
  }
  // Read before the delete, since the product can no longer be looked up for the closing message.
  if (kept.size() == 1) singleName = displayNameOf(kept.front());
  deleteBusy_ = true;
  emit deleteChanged();
  QPointer<ProductCatalog> self(this);
  bool deleted = false;
  try {
    auto deleting = provider_.deleteProducts(kept);
    co_await std::move(deleting);
    deleted = true;
  } catch (const std::exception& error) {
    if (self) fail({}, error);
  }
  // Returns the true outcome even though nobody is left to show it.
  if (!self) co_return deleted;
  if (deleted) {
    for (const auto& id : kept) {
      // Pending prices are dropped after the delete has succeeded, so a failed one loses no edits.
      // The editor closes if it was showing one of the deleted products.
      queue_.removePendingForProduct(id);
      if (editProductId_ == toQString(id)) editProductItem({});
    }
    const QString text = kept.size() == 1 ? QStringLiteral("Prodotto %1 eliminato.").arg(singleName)
                                          : QStringLiteral("%1 prodotti eliminati.").arg(kept.size());
    setFeedback(FeedbackType::Ok, text);
    log_.append(text, LogLevel::ok);
    deleteConfirm_.reset();
  }
  // After a failure the question is still set, so the user can confirm again or cancel.
  deleteBusy_ = false;
  emit deleteChanged();
  co_return deleted;
}

void ProductCatalog::confirmDeleteProduct() {
  // The coroutine makes the same test; making it here as well keeps a second click from emitting
  // actionFinished with false while the first delete is still running.
  if (!deleteConfirm_ || deleteBusy_) return;
  run(deleteConfirmed(), Action::Delete, QStringLiteral("Eliminazione non riuscita"));
}

// ---- the zone panel's department --------------------------------------------------------------

QCoro::Task<bool> ProductCatalog::saveFixtureDepartment(std::string fixtureId, form::FixtureDepartmentForm department) {
  const auto& snapshot = provider_.snapshot();
  if (!provider_.canPersist() || fixtureId.empty() || !snapshot) co_return false;
  const std::span<const lumaro::store::Reparto> repartos =
      snapshot->repartos ? std::span(*snapshot->repartos) : std::span<const lumaro::store::Reparto>();
  const auto toSave = form::departmentToSave(department, repartos);
  // Copied out of the snapshot, which the awaited writes below may replace.
  std::optional<lumaro::store::Reparto> found = toSave.existing ? std::optional(*toSave.existing) : std::nullopt;
  QPointer<ProductCatalog> self(this);
  try {
    if (toSave.createLabel) {
      // A new department is created first, so that the fixture can be assigned to the one the
      // provider returns.
      auto adding = provider_.addReparto(*toSave.createLabel, toSave.createIcon);
      found = co_await std::move(adding);
    }
    if (!self) co_return false;
    // The snapshot is read again after the await: the fixture may have been removed meanwhile, and
    // then nothing is assigned.
    const auto& now = provider_.snapshot();
    const auto* fixture = now && now->plan ? form::findFixture(*now->plan, fixtureId) : nullptr;
    if (!fixture) co_return false;
    const auto assignment = form::assignFixture(*fixture, department, found ? &*found : nullptr);
    // The icon is written separately from the plan, and just for a department that has an id to
    // address it by.
    if (assignment.iconUpdate && found && found->id) {
      auto updating = provider_.updateReparto(std::string(*found->id), {std::nullopt, assignment.iconUpdate});
      co_await std::move(updating);
      if (!self) co_return false;
    }
    // Read once more, so the fixture goes into the latest plan and changes made to other fixtures
    // during the icon's write are not overwritten.
    const auto& latest = provider_.snapshot();
    if (!latest || !latest->plan) co_return false;
    auto storing = provider_.updatePlan(form::withFixture(*latest->plan, assignment.fixture));
    co_await std::move(storing);
    co_return true;
  } catch (const std::exception& error) {
    if (self) fail({}, error);
  }
  co_return false;
}

}  // namespace lumaro::app::workspace
