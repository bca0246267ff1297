#include "app/hub/hub_stats_model.h"

namespace lumaro::hubview {
namespace {

QString text(const std::string& value) {
  return QString::fromStdString(value);
}

}  // namespace

HubStatsModel::HubStatsModel(QObject* parent) : QObject(parent) {
  // The animation gives the elapsed milliseconds on every frame; the curve is the panel's own.
  countUp_.setStartValue(0.0);
  countUp_.setEndValue(hub::DEFAULT_MS);
  countUp_.setDuration(static_cast<int>(hub::DEFAULT_MS));
  connect(&countUp_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& elapsed) { setReveal(hub::hubStatsRevealAt(elapsed.toDouble())); });
}

QString HubStatsModel::greeting() const {
  return text(texts_.greeting);
}
QString HubStatsModel::periodLabel() const {
  return text(texts_.periodLabel);
}

QVariantList HubStatsModel::figures() const {
  QVariantList list;
  for (const auto& figure : texts_.figures)
    list.append(QVariantMap{{"value", text(figure.value)}, {"caption", text(figure.caption)}});
  return list;
}

QVariantList HubStatsModel::rows() const {
  QVariantList list;
  for (const auto& row : texts_.rows) {
    list.append(QVariantMap{{"icon", text(row.icon)},
                            {"caption", text(row.caption)},
                            {"subCaption", text(row.subCaption)},
                            {"value", text(row.value)},
                            {"barPercent", row.barPercent}});
  }
  return list;
}

void HubStatsModel::setInput(hub::HubStatsPanelInput input) {
  input_ = std::move(input);
  hasInput_ = true;
  const auto texts = hub::hubStatsPanelTexts(input_, reveal_);
  if (texts == texts_) return;
  texts_ = texts;
  emit textsChanged();
}

void HubStatsModel::setRevealEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  restart();
}

void HubStatsModel::setReducedMotion(bool reduced) {
  if (reduced == reducedMotion_) return;
  reducedMotion_ = reduced;
  restart();
}

void HubStatsModel::restart() {
  countUp_.stop();
  if (!enabled_ || reducedMotion_) {
    setReveal(1);
    return;
  }
  setReveal(0);
  countUp_.start();
}

void HubStatsModel::setReveal(double reveal) {
  if (reveal == reveal_) return;
  reveal_ = reveal;
  if (hasInput_) texts_ = hub::hubStatsPanelTexts(input_, reveal_);
  emit textsChanged();
}

}  // namespace lumaro::hubview
