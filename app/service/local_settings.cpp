/*
 * Implements the settings interface on a QSettings object that it only references, which must
 * therefore outlive it.
 */
#include "app/service/local_settings.h"

namespace lumaro::app::service {

std::optional<QString> QSettingsLocalSettings::value(const QString& key) const {
  const auto stored = settings_.value(key);
  // Only an absent key gives none; a stored empty string is valid and comes back as an empty
  // value.
  if (!stored.isValid()) return std::nullopt;
  return stored.toString();
}

void QSettingsLocalSettings::setValue(const QString& key, const QString& value) { settings_.setValue(key, value); }

void QSettingsLocalSettings::remove(const QString& key) { settings_.remove(key); }

}  // namespace lumaro::app::service
