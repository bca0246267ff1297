// The Ultimi cambi (latest changes) rule that the product list's filter, the
// top bar's "Nuovi Prezzi" button and the plan's pins share: a product is a
// row while its price waits in the queue, or while it differs from the label's
// price after an edit made on the current local day.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/snapshot.h"
#include "core/workspace/local_calendar.h"

namespace lumaro::workspace {

// How often the filter time moves on while the window is open.
inline constexpr std::int64_t FILTER_TICK_MS = 60000;

// "{year}-{month}-{day}" of the local date, no zero padding: "2026-1-5".
std::string localDateKey(std::int64_t epochMs, const LocalCalendar& calendar);

// The current local day up to `now`. Built once per filter time: the day's
// first millisecond is found from the calendar once, so testing many products
// reads no calendar. (The local date never goes back as time goes on.)
class UltimiCambiWindow {
 public:
  UltimiCambiWindow(std::int64_t nowMs, const LocalCalendar& calendar);

  // False for an empty or unreadable time and for one after `now`; else
  // whether it falls on now's local date.
  bool contains(std::string_view iso) const;
  bool containsMs(std::int64_t epochMs) const { return epochMs >= dayStartMs_ && epochMs <= nowMs_; }

  std::int64_t nowMs() const { return nowMs_; }
  std::int64_t dayStartMs() const { return dayStartMs_; }

 private:
  std::int64_t nowMs_;
  std::int64_t dayStartMs_;
};

// The window test for one time: the day, not the last 24 hours (a change
// made at 23:59 leaves the window at midnight).
bool isWithinUltimiCambiWindow(std::string_view iso, std::int64_t nowMs, const LocalCalendar& calendar);

// `enqueued` may be null (an empty queue).
// Queued; else changed within the window with `price` different from the
// label's (`priceOriginal`, compared with pricesAreEqual).
bool isUltimiCambiRow(const store::Product& product, const store::EnqueuedPrices* enqueued,
                      const UltimiCambiWindow& window);
// Not queued, and changed within the window with a price that differs from the label's.
bool isPendingPriceChange(const store::Product& product, const store::EnqueuedPrices* enqueued,
                          const UltimiCambiWindow& window);

std::size_t countUltimiCambiRows(const store::ProductsByReparto& products, const store::EnqueuedPrices* enqueued,
                                 const UltimiCambiWindow& window);

// The departments holding at least one row, in department map order.
std::vector<std::string> repartosWithPendingPriceChange(const store::ProductsByReparto& products,
                                                        const store::EnqueuedPrices* enqueued,
                                                        const UltimiCambiWindow& window);

// The rows as the badge sees them: how many, and their signature (the sorted
// product ids joined by the character NUL).
struct UltimiCambiRows {
  std::size_t count = 0;
  std::string signature;
  friend bool operator==(const UltimiCambiRows&, const UltimiCambiRows&) = default;
};
UltimiCambiRows ultimiCambiRows(const store::ProductsByReparto& products, const store::EnqueuedPrices* enqueued,
                                const UltimiCambiWindow& window);

// The count while it is above 0 and the rows differ from the ones last seen
// (the signature recorded when the mode was last turned on); else 0.
std::size_t ultimiCambiBadgeCount(const UltimiCambiRows& rows, std::string_view seenSignature);

// "—" for an empty or unreadable time, else the local "05/01/2026, 08:07".
std::string formatUltimoCambio(std::string_view iso, const LocalCalendar& calendar);

}  // namespace lumaro::workspace
