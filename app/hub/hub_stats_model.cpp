#include "app/hub/hub_stats_model.h"

namespace lumaro::hubview {
namespace {

QString text(const std::string& value) {
  return QString::fromStdString(value);
}

QVariant textOf(const std::string& value) { return text(value); }

}  // namespace

HubStatsModel::HubStatsModel(QObject* parent)
    : QObject(parent),
      figures_({{"value", [](const hub::HubStatsFigure& f) { return textOf(f.value); }},
                {"caption", [](const hub::HubStatsFigure& f) { return textOf(f.caption); }}}),
      rows_({{"icon", [](const hub::HubStatsRow& r) { return textOf(r.icon); }},
             {"caption", [](const hub::HubStatsRow& r) { return textOf(r.caption); }},
             {"subCaption", [](const hub::HubStatsRow& r) { return textOf(r.subCaption); }},
             {"value", [](const hub::HubStatsRow& r) { return textOf(r.value); }},
             {"barPercent", [](const hub::HubStatsRow& r) { return QVariant(r.barPercent); }}}) {
  // The animation gives the elapsed milliseconds on every frame; the curve is the panel's own.
  countUp_.setStartValue(0.0);
  countUp_.setEndValue(hub::DEFAULT_MS);
  countUp_.setDuration(static_cast<int>(hub::DEFAULT_MS));
  connect(&countUp_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& elapsed) { setReveal(hub::hubStatsRevealAt(elapsed.toDouble())); });
  setTexts({});
}

QString HubStatsModel::greeting() const {
  return text(texts_.greeting);
}
QString HubStatsModel::periodLabel() const {
  return text(texts_.periodLabel);
}

void HubStatsModel::setTexts(hub::HubStatsPanelTexts texts) {
  texts_ = std::move(texts);
  figures_.setRows({texts_.figures.begin(), texts_.figures.end()});
  rows_.setRows({texts_.rows.begin(), texts_.rows.end()});
}

void HubStatsModel::setInput(hub::HubStatsPanelInput input) {
  input_ = std::move(input);
  hasInput_ = true;
  auto texts = hub::hubStatsPanelTexts(input_, reveal_);
  if (texts == texts_) return;
  setTexts(std::move(texts));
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
  if (hasInput_) setTexts(hub::hubStatsPanelTexts(input_, reveal_));
  emit textsChanged();
}

}  // namespace lumaro::hubview
