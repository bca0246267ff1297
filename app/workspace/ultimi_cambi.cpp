/*
 * Counts the products whose price changed today or waits in the queue, and keeps the count,
 * signature and departments that the badge and the plan show. Everything is measured against
 * filterNowMs_, which moves only on a tick, on activation or on request, so isRow and the counts
 * use the same window between refreshes. A new snapshot recounts the rows under the existing time.
 * seenSignature_ holds the rows as they were when the mode was last switched on.
 */
#include "app/workspace/ultimi_cambi.h"

#include <QGuiApplication>

#include "app/service/text_conversion.h"

namespace lumaro::app::workspace {

namespace rules = lumaro::workspace;

UltimiCambi::UltimiCambi(store::StoreDataProvider& provider, rules::LocalCalendar calendar, QObject* parent)
    : QObject(parent), provider_(provider), calendar_(std::move(calendar)), filterNowMs_(provider.nowMs()) {
  tick_.setTimerType(Qt::PreciseTimer);
  tick_.setInterval(static_cast<int>(rules::FILTER_TICK_MS));
  connect(&tick_, &QTimer::timeout, this, &UltimiCambi::refreshUltimiCambiFilter);
  tick_.start();
  // Coming back to the front (focus regained, window shown again) moves "today" on.
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) refreshUltimiCambiFilter();
  });
  connect(&provider_, &store::StoreDataProvider::snapshotChanged, this, &UltimiCambi::recount);
  // Fills the rows from a snapshot that may already be there, for which no signal would come.
  recount();
}

rules::UltimiCambiWindow UltimiCambi::window() const { return rules::UltimiCambiWindow(filterNowMs_, calendar_); }

void UltimiCambi::recount() {
  const auto& snapshot = provider_.snapshot();
  // Cleared first, so that without a snapshot the count is zero and no department stays marked.
  rows_ = {};
  repartoIds_.clear();
  if (snapshot && snapshot->productsByReparto) {
    const auto current = window();
    const auto* enqueued = snapshot->enqueuedPrices.get();
    rows_ = rules::ultimiCambiRows(*snapshot->productsByReparto, enqueued, current);
    for (const auto& id : rules::repartosWithPendingPriceChange(*snapshot->productsByReparto, enqueued, current)) {
      repartoIds_ << toQString(id);
    }
  }
  emit changed();
}

int UltimiCambi::ultimiCambiBadgeCount() const {
  return static_cast<int>(rules::ultimiCambiBadgeCount(rows_, seenSignature_));
}

QString UltimiCambi::buttonText() const {
  return mode_ ? QStringLiteral("Nuovi Prezzi attiva") : QStringLiteral("Nuovi Prezzi");
}

bool UltimiCambi::isRow(const lumaro::store::Product& product) const {
  const auto& snapshot = provider_.snapshot();
  return rules::isUltimiCambiRow(product, snapshot ? snapshot->enqueuedPrices.get() : nullptr, window());
}

void UltimiCambi::toggleUltimiCambiMode() {
  mode_ = !mode_;
  // Only switching on marks the rows as seen; switching off leaves the signature as it was.
  if (mode_) seenSignature_ = rows_.signature;
  emit changed();
}

void UltimiCambi::refreshUltimiCambiFilter() {
  filterNowMs_ = provider_.nowMs();
  recount();
}

void UltimiCambi::showNewPrices() {
  filterNowMs_ = provider_.nowMs();
  // The recount comes before the toggle, so the signature stored as seen includes the prices just
  // brought in.
  recount();
  if (!mode_) toggleUltimiCambiMode();
}

}  // namespace lumaro::app::workspace
