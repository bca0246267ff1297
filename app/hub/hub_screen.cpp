#include "app/hub/hub_screen.h"

#include <lumaro/build_config.h>
#include <QDateTime>
#include <QMetaProperty>
#include <algorithm>

#include "app/hub/hub_account.h"
#include "core/hub/app_version_tag.h"
#include "core/hub/hub_store_zoom.h"

namespace lumaro::hubview {
namespace {

constexpr char OWNER_EMPTY_MESSAGE[] = "Nessun negozio ancora. Contatta Lumaro per aggiungerne uno.";
constexpr char MEMBER_EMPTY_MESSAGE[] = "Nessun negozio assegnato. Contatta il proprietario.";

std::int32_t systemOffsetAt(std::int64_t epochMs) {
  return QDateTime::fromMSecsSinceEpoch(epochMs).offsetFromUtc();
}

}  // namespace

HubScreen::HubScreen(QObject* parent) : QObject(parent) {}

void HubScreen::setAccount(QObject* account) {
  if (account == account_) return;
  if (account_) disconnect(account_, nullptr, this, nullptr);
  account_ = account;
  if (account_) {
    for (const char* property : {"user", "userAvatar", "isOwner", "stores", "hubStats"})
      follow(property, "readAccount()");
    for (const char* property : {"storeSessionId", "isStoreClosing"}) follow(property, "readStoreSession()");
  }
  emit accountChanged();
  readAccount();
  readStoreSession();
}

void HubScreen::follow(const char* property, const char* slot) {
  const auto* meta = account_->metaObject();
  const auto index = meta->indexOfProperty(property);
  if (index < 0 || !meta->property(index).hasNotifySignal()) return;
  connect(account_, meta->property(index).notifySignal(), this,
          metaObject()->method(metaObject()->indexOfSlot(slot)));
}

QVariant HubScreen::member(const char* name) const {
  return account_ ? account_->property(name) : QVariant();
}

void HubScreen::setReducedMotion(bool reduced) {
  if (reduced == reducedMotion_) return;
  reducedMotion_ = reduced;
  stats_.setReducedMotion(reduced);
  emit reducedMotionChanged();
}

void HubScreen::setViewWidth(double width) {
  if (width == viewWidth_) return;
  viewWidth_ = width;
  emit viewWidthChanged();
}

bool HubScreen::signedIn() const {
  return !member("user").toMap().isEmpty();
}

QString HubScreen::emptyMessage() const {
  if (!visibleStores_.isEmpty()) return {};
  return member("isOwner").toBool() ? OWNER_EMPTY_MESSAGE : MEMBER_EMPTY_MESSAGE;
}

QString HubScreen::userPicture() const {
  return member("userAvatar").toString();
}

QString HubScreen::versionTag() const {
  return QString::fromStdString(hub::formatAppVersionTag(build::APP_VERSION));
}

bool HubScreen::storeOpen() const {
  return !member("storeSessionId").toString().isEmpty();
}
bool HubScreen::storeClosing() const {
  return member("isStoreClosing").toBool();
}

void HubScreen::readAccount() {
  const auto all = member("stores").toList();
  const auto visible = hub::hubVisibleStores(storesFromVariant(all), member("isOwner").toBool());
  QVariantList visibleMaps;
  for (const auto& store : all) {
    const auto id = store.toMap().value("id").toString().toStdString();
    if (std::any_of(visible.begin(), visible.end(), [&](const auto& shown) { return shown.id == id; }))
      visibleMaps.append(store);
  }
  visibleStores_ = visibleMaps;
  stats_.setInput(hub::hubStatsPanelInput(userFromVariant(member("user").toMap()), visible,
                                          hubStatsFromVariant(member("hubStats").toMap()),
                                          QDateTime::currentMSecsSinceEpoch(), systemOffsetAt));
  emit accountDataChanged();
}

void HubScreen::readStoreSession() {
  // The figures count up again each time the user comes back from a store.
  stats_.setRevealEnabled(account_ && !storeOpen());
  emit storeSessionChanged();
}

bool HubScreen::enterStore(const QString& storeId) {
  const auto stores = storesFromVariant(member("stores").toList());
  const auto id = storeId.toStdString();
  const auto store = std::find_if(stores.begin(), stores.end(), [&](const auto& s) { return s.id == id; });
  if (store == stores.end() || !hub::hubCanEnterStore(*store, storeOpen(), storeClosing())) return false;
  return QMetaObject::invokeMethod(account_, "enterStore", Q_ARG(QString, storeId));
}

}  // namespace lumaro::hubview
