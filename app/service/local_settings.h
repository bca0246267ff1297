// The local settings store: a persistent map from string keys to string
// values (QSettings in the program, anything in tests).
#pragma once

#include <QSettings>
#include <QString>
#include <optional>

namespace lumaro::app::service {

class LocalSettings {
 public:
  virtual ~LocalSettings() = default;
  virtual std::optional<QString> value(const QString& key) const = 0;
  virtual void setValue(const QString& key, const QString& value) = 0;
  virtual void remove(const QString& key) = 0;
};

class QSettingsLocalSettings final : public LocalSettings {
 public:
  explicit QSettingsLocalSettings(QSettings& settings) : settings_(settings) {}
  std::optional<QString> value(const QString& key) const override;
  void setValue(const QString& key, const QString& value) override;
  void remove(const QString& key) override;

 private:
  QSettings& settings_;
};

}  // namespace lumaro::app::service
