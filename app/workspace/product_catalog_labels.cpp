// The product list's label edits: device code, device type and design.
#include <QPointer>

#include "app/workspace/price_enqueue.h"
#include "app/workspace/product_catalog.h"
#include "core/workspace/esl_tags.h"

namespace lumaro::app::workspace {

namespace tags = lumaro::workspace;

// Awaits an action the caller has already built and turns its outcome into a bool. What the action
// throws surfaces at the co_await inside the try, so callers need no handler of their own.
QCoro::Task<bool> ProductCatalog::sendTagAction(QCoro::Task<boost::json::array> action) {
  // The catalogue may be destroyed while the request is pending. The guard then skips the
  // feedback, and the caller still gets false.
  QPointer<ProductCatalog> self(this);
  try {
    co_await std::move(action);
    co_return true;
  } catch (const std::exception& error) {
    if (self) fail({}, error);
  }
  co_return false;
}

// Binds the code first and marks the label only once the binding went through, so a failed request
// queues nothing.
QCoro::Task<bool> ProductCatalog::changeListDeviceCode(std::string productId, std::string code) {
  if (!provider_.canPersist()) co_return false;
  // Read before the change: the label record changes under it.
  const bool stale = tags::deviceCodeChangeMarksLabel(code, provider_.getTagForProduct(productId));
  QPointer<ProductCatalog> self(this);
  auto binding = sendTagAction(provider_.upsertProductDevice(productId, code));
  const bool sent = co_await std::move(binding);
  // After the wait queue_ may be touched only if the catalogue still exists; otherwise just the
  // outcome is returned.
  if (!sent || !self) co_return sent;
  if (stale) queue_.markTagUpdatePending(productId);
  co_return true;
}

// Runs up to two requests, the preference and then the unbinding. If the first fails the label
// stays bound; if only the second fails the result is false although the preference was already
// saved. When neither is needed the result is true with nothing sent.
QCoro::Task<bool> ProductCatalog::changeListDeviceType(std::string productId, std::string type) {
  const auto repartoId = knownRepartoOf(productId);
  const auto* product = provider_.getProductById(productId);
  if (!repartoId || !product) co_return false;
  // Both steps are decided here from the state before either request, so the product and tag
  // pointers are not read after a wait.
  const auto change = tags::listDeviceTypeChange(*product, provider_.getTagForProduct(productId), type);
  QPointer<ProductCatalog> self(this);
  if (change.preferredDeviceType) {
    auto sending = sendProductPatch(*repartoId, productId, {{"preferredDeviceType", *change.preferredDeviceType}});
    const bool sent = co_await std::move(sending);
    if (!sent || !self) co_return false;
  }
  if (change.unassignTagId) {
    auto unbinding = sendTagAction(provider_.unassignEslTag(*change.unassignTagId));
    const bool sent = co_await std::move(unbinding);
    if (!sent) co_return false;
  }
  co_return true;
}

// Sends nothing when the snapshot has no designs, when listTemplateChange yields no patch, or when
// the label has no id.
QCoro::Task<bool> ProductCatalog::changeListTemplate(std::string productId, std::string designId) {
  if (!provider_.canPersist() || !provider_.snapshot()) co_return false;
  const auto* tag = provider_.getTagForProduct(productId);
  const auto& designs = provider_.snapshot()->designTemplates;
  auto patch = designs ? tags::listTemplateChange(tag, *designs, designId) : std::nullopt;
  if (!patch || !tag->id) co_return false;
  QPointer<ProductCatalog> self(this);
  auto updating = sendTagAction(provider_.updateEslTag(std::string(*tag->id), std::move(*patch)));
  const bool sent = co_await std::move(updating);
  if (!sent || !self) co_return sent;
  queue_.markTagUpdatePending(productId);
  co_return true;
}

// The QString arguments become std::string values owned by the coroutine, so they outlive this
// call. The three handlers here share Action::ListEdit, so that value alone does not tell which
// edit finished.
void ProductCatalog::handleListDeviceCodeChange(const QString& productId, const QString& code) {
  run(changeListDeviceCode(productId.toStdString(), code.toStdString()), Action::ListEdit,
      QStringLiteral("Codice device"));
}

void ProductCatalog::handleListDeviceTypeChange(const QString& productId, const QString& type) {
  run(changeListDeviceType(productId.toStdString(), type.toStdString()), Action::ListEdit,
      QStringLiteral("Device type"));
}

void ProductCatalog::handleListTemplateChange(const QString& productId, const QString& designId) {
  run(changeListTemplate(productId.toStdString(), designId.toStdString()), Action::ListEdit,
      QStringLiteral("Design"));
}

}  // namespace lumaro::app::workspace
