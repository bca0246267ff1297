/*
 * Derives the texts and avatar that QML shows from the state an implementing class supplies.
 * Nothing is cached: each read asks the virtual getters again.
 */
#include "app/account/account_view.h"

#include "core/protocol/account_rules.h"

namespace lumaro::app::account {

QString AccountView::bootMessage() const {
  return restoreErrorText().isEmpty() ? QStringLiteral("Accesso in corso…") : QString();
}

QString AccountView::signInLabel() const {
  return signingIn() ? QStringLiteral("Accesso…") : QStringLiteral("Accedi");
}

QString AccountView::userAvatar() const {
  const auto& signedIn = user();
  return QString::fromStdString(signedIn ? protocol::resolveUserAvatar(*signedIn)
                                         : protocol::generateAbstractAvatar("guest"));
}

QString AccountView::userFirstName() const {
  const auto& signedIn = user();
  if (!signedIn) return {};
  // simplified() trims and collapses whitespace before the split, so "  Anna  Rossi" gives "Anna"
  // instead of an empty first section.
  return QString::fromStdString(signedIn->name).simplified().section(QLatin1Char(' '), 0, 0);
}

}  // namespace lumaro::app::account
