/*
 * Formats the statistics panel from two independent sources, the latest input and the reveal
 * fraction, and publishes the result as two row models and two labels. setInput changes the first;
 * the count-up animation and restart change the second through setReveal. Either change formats
 * the whole panel again from the stored pair, so figures that arrive in the middle of a count join
 * it at its current progress.
 */
#include "app/hub/hub_stats_model.h"

namespace lumaro::app::hub {
namespace {

QString text(const std::string& value) {
  return QString::fromStdString(value);
}

QVariant textOf(const std::string& value) { return text(value); }

}  // namespace

HubStatsModel::HubStatsModel(QObject* parent)
    : QObject(parent),
      figures_({{"value", [](const lumaro::hub::HubStatsFigure& f) { return textOf(f.value); }},
                {"caption", [](const lumaro::hub::HubStatsFigure& f) { return textOf(f.caption); }}}),
      rows_({{"icon", [](const lumaro::hub::HubStatsRow& r) { return textOf(r.icon); }},
             {"caption", [](const lumaro::hub::HubStatsRow& r) { return textOf(r.caption); }},
             {"subCaption", [](const lumaro::hub::HubStatsRow& r) { return textOf(r.subCaption); }},
             {"value", [](const lumaro::hub::HubStatsRow& r) { return textOf(r.value); }},
             {"barPercent", [](const lumaro::hub::HubStatsRow& r) { return QVariant(r.barPercent); }}}) {
  // The animation gives the elapsed milliseconds on every frame; the curve is the panel's own.
  countUp_.setStartValue(0.0);
  // The value runs linearly from 0 to DEFAULT_MS over DEFAULT_MS milliseconds, so it equals the
  // elapsed time: 500 ms after the start it is 500. Changing one of the two alone would break
  // that.
  countUp_.setEndValue(lumaro::hub::DEFAULT_MS);
  countUp_.setDuration(static_cast<int>(lumaro::hub::DEFAULT_MS));
  connect(&countUp_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& elapsed) { setReveal(lumaro::hub::hubStatsRevealAt(elapsed.toDouble())); });
  setTexts({});
}

QString HubStatsModel::greeting() const {
  return text(texts_.greeting);
}
QString HubStatsModel::periodLabel() const {
  return text(texts_.periodLabel);
}

void HubStatsModel::setTexts(lumaro::hub::HubStatsPanelTexts texts) {
  texts_ = std::move(texts);
  figures_.setRows({texts_.figures.begin(), texts_.figures.end()});
  rows_.setRows({texts_.rows.begin(), texts_.rows.end()});
}

void HubStatsModel::setInput(lumaro::hub::HubStatsPanelInput input) {
  input_ = std::move(input);
  hasInput_ = true;
  auto texts = lumaro::hub::hubStatsPanelTexts(input_, reveal_);
  // Unchanged texts leave the row models alone and emit nothing.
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
  // A running count is stopped first, so no later frame can overwrite the full value set below.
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
  // Before the first input only the fraction is kept; setInput formats with it later. The signal
  // is still emitted because the reveal property shares it.
  if (hasInput_) setTexts(lumaro::hub::hubStatsPanelTexts(input_, reveal_));
  emit textsChanged();
}

}  // namespace lumaro::app::hub
