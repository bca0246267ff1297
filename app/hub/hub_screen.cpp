/*
 * Turns the account's data and store session into what the Hub view shows, and guards the way into
 * a store. Account signals arrive in two groups: user, store and figure changes run readAccount,
 * which rebuilds the visible stores and feeds the statistics model, while session and closing
 * changes run readStoreSession, which switches the count-up. setAccount runs both once, so a newly
 * set account shows without waiting for a signal.
 */
#include "app/hub/hub_screen.h"

#include <lumaro/build_config.h>
#include <QDateTime>
#include <algorithm>

#include "app/views/window_layout.h"
#include "core/hub/app_version_tag.h"
#include "core/hub/hub_store_zoom.h"

namespace lumaro::app::hub {
namespace {

constexpr char OWNER_EMPTY_MESSAGE[] = "Nessun negozio ancora. Contatta Lumaro per aggiungerne uno.";
constexpr char MEMBER_EMPTY_MESSAGE[] = "Nessun negozio assegnato. Contatta il proprietario.";

// Gives the offset in seconds at that instant, so daylight saving is followed: for Rome 3600 in
// January and 7200 in July.
std::int32_t systemOffsetAt(std::int64_t epochMs) {
  return QDateTime::fromMSecsSinceEpoch(epochMs).offsetFromUtc();
}

}  // namespace

HubScreen::HubScreen(QObject* parent) : QObject(parent) {}

void HubScreen::setAccount(account::AccountView* account) {
  if (account == account_) return;
  // Without this the previous account would go on triggering reads here after being replaced.
  if (account_) disconnect(account_, nullptr, this, nullptr);
  account_ = account;
  if (account_) {
    using account::AccountView;
    // applySession in AccountState emits all three signals in turn, so readAccount runs three
    // times and the last run sees the complete data.
    for (auto changed : {&AccountView::userChanged, &AccountView::storesChanged, &AccountView::hubStatsChanged})
      connect(account_, changed, this, &HubScreen::readAccount);
    for (auto changed : {&AccountView::storeSessionChanged, &AccountView::storeClosingChanged})
      connect(account_, changed, this, &HubScreen::readStoreSession);
  }
  emit accountChanged();
  readAccount();
  readStoreSession();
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

bool HubScreen::compact() const { return views::isPhoneLayout(viewWidth_); }

QString HubScreen::emptyMessage() const {
  if (!visibleStores_.list.empty()) return {};
  // With no account set, the member message is chosen.
  return account_ && account_->isOwner() ? OWNER_EMPTY_MESSAGE : MEMBER_EMPTY_MESSAGE;
}

QString HubScreen::versionTag() const {
  return QString::fromStdString(lumaro::hub::formatAppVersionTag(build::APP_VERSION));
}

void HubScreen::readAccount() {
  if (!account_) {
    visibleStores_ = {};
    emit accountDataChanged();
    return;
  }
  visibleStores_ = {lumaro::hub::hubVisibleStores(account_->stores(), account_->isOwner())};
  stats_.setInput(lumaro::hub::hubStatsPanelInput(account_->user().value_or(protocol::UserProfile{}), visibleStores_.list,
                                          account_->hubStats(), QDateTime::currentMSecsSinceEpoch(),
                                          systemOffsetAt));
  emit accountDataChanged();
}

void HubScreen::readStoreSession() {
  // The figures count up again each time the user comes back from a store.
  stats_.setRevealEnabled(account_ && !storeOpen());
  emit storeSessionChanged();
}

bool HubScreen::enterStore(const QString& storeId) {
  if (!account_) return false;
  const auto& stores = account_->stores();
  const auto id = storeId.toStdString();
  // The id is looked up in the account's whole list, not just the visible stores; an unknown id
  // returns false, as a refused store does.
  const auto store = std::find_if(stores.begin(), stores.end(), [&](const auto& s) { return s.id == id; });
  if (store == stores.end() || !lumaro::hub::hubCanEnterStore(*store, storeOpen(), storeClosing())) return false;
  account_->enterStore(storeId);
  return true;
}

}  // namespace lumaro::app::hub
