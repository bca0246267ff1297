/*
 * Decides which products count as latest changes and derives the count, departments, badge
 * signature and time text from that one rule. A window is built once per filter time, searching
 * the calendar for the start of the local day; after that each product is tested by comparing
 * milliseconds. The counting and signature functions walk the departments through a shared
 * visitor, while the department list stops at the first row it finds. The queue is read through a
 * pointer that may be null, and nothing here changes the products or the queue.
 */
#include "core/workspace/ultimi_cambi.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "core/protocol/iso8601.h"
#include "core/store/price.h"

namespace lumaro::workspace {
namespace {

bool sameDate(const LocalDateTime& a, const LocalDateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

// Two days back is another date in every zone: no local day lasts 48 hours.
constexpr std::int64_t TWO_DAYS_MS = 48LL * 60 * 60 * 1000;

// A null queue holds nothing, so callers needn't test the pointer themselves.
bool isQueued(const store::Product& product, const store::EnqueuedPrices* enqueued) {
  return enqueued != nullptr && enqueued->contains(product.id);
}

// The cents of a price written in the display form ("1234,56 €", as
// formatCentsForDisplay writes it, up to 9 euro digits), read without the
// general parser; none for any other spelling.
std::optional<std::int64_t> displayFormCents(std::string_view text) {
  constexpr std::string_view SUFFIX = " \xE2\x82\xAC";  // " €"
  if (!text.ends_with(SUFFIX)) return std::nullopt;
  text.remove_suffix(SUFFIX.size());
  // After the suffix is removed, 4 to 12 characters remain: one to nine euro digits, the comma and
  // two cent digits. The largest value has eleven digits, so cents can't overflow.
  if (text.size() < 4 || text.size() > 12 || text[text.size() - 3] != ',') return std::nullopt;
  std::int64_t cents = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == text.size() - 3) continue;
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    // Skipping the comma makes the digits one number of cents: "1234,56" gives 123456.
    cents = cents * 10 + (text[i] - '0');
  }
  return cents;
}

// pricesAreEqual, with the display form (nearly every stored price) compared without the general parser.
bool samePrice(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const auto centsA = displayFormCents(a);
  const auto centsB = centsA ? displayFormCents(b) : std::nullopt;
  // The shortcut needs both prices in display form. If either is spelled differently, the general
  // comparison decides.
  if (centsA && centsB) return *centsA == *centsB;
  return store::pricesAreEqual(a, b);
}

bool isPendingChange(const store::Product& product, const UltimiCambiWindow& window) {
  if (!product.priceChangedAt || !window.contains(*product.priceChangedAt)) return false;
  // Without an original price the current one is compared with itself, so the product is never a
  // pending change.
  const auto labelPrice = product.priceOriginal ? *product.priceOriginal : *product.price;
  return !samePrice(*product.price, labelPrice);
}

// Calls visit(repartoId, product) for every row.
template <class Visit>
void forEachRow(const store::ProductsByReparto& products, const store::EnqueuedPrices* enqueued,
                const UltimiCambiWindow& window, Visit visit) {
  for (const auto& [repartoId, list] : products) {
    if (!list) continue;
    for (const auto& product : *list) {
      if (isUltimiCambiRow(*product, enqueued, window)) visit(repartoId, *product);
    }
  }
}

}  // namespace

std::string localDateKey(std::int64_t epochMs, const LocalCalendar& calendar) {
  const LocalDateTime local = calendar(epochMs);
  return std::to_string(local.year) + "-" + std::to_string(local.month) + "-" + std::to_string(local.day);
}

UltimiCambiWindow::UltimiCambiWindow(std::int64_t nowMs, const LocalCalendar& calendar) : nowMs_(nowMs) {
  // The first millisecond with now's date: the dates before it are earlier ones.
  const LocalDateTime today = calendar(nowMs);
  std::int64_t before = nowMs - TWO_DAYS_MS;  // another date
  std::int64_t onToday = nowMs;
  // Binary search that keeps two facts true: before lies on another date and onToday on today's.
  // When they are one millisecond apart, onToday is the day's first. The 48-hour span takes at
  // most 28 calendar reads, and asking the calendar rather than subtracting hours keeps days of 23
  // or 25 hours right. It relies on the local date never going back.
  while (onToday - before > 1) {
    const std::int64_t middle = before + (onToday - before) / 2;
    (sameDate(calendar(middle), today) ? onToday : before) = middle;
  }
  dayStartMs_ = onToday;
}

bool UltimiCambiWindow::contains(std::string_view iso) const {
  if (iso.empty()) return false;
  const auto epochMs = protocol::parseIso8601(iso);
  return epochMs && containsMs(*epochMs);
}

bool isWithinUltimiCambiWindow(std::string_view iso, std::int64_t nowMs, const LocalCalendar& calendar) {
  if (iso.empty()) return false;
  const auto epochMs = protocol::parseIso8601(iso);
  // A time later than now must be refused here, since one later today would pass the date
  // comparison.
  if (!epochMs || *epochMs > nowMs) return false;
  return sameDate(calendar(*epochMs), calendar(nowMs));
}

bool isUltimiCambiRow(const store::Product& product, const store::EnqueuedPrices* enqueued,
                      const UltimiCambiWindow& window) {
  // The product's own members first: a queue lookup in a large store waits for memory.
  return isPendingChange(product, window) || isQueued(product, enqueued);
}

// Narrower than isUltimiCambiRow: a product that is both changed and queued is a row there but not
// pending here.
bool isPendingPriceChange(const store::Product& product, const store::EnqueuedPrices* enqueued,
                          const UltimiCambiWindow& window) {
  return isPendingChange(product, window) && !isQueued(product, enqueued);
}

std::size_t countUltimiCambiRows(const store::ProductsByReparto& products, const store::EnqueuedPrices* enqueued,
                                 const UltimiCambiWindow& window) {
  std::size_t count = 0;
  forEachRow(products, enqueued, window, [&](const std::string&, const store::Product&) { ++count; });
  return count;
}

// Tests with isUltimiCambiRow, so a department whose only rows are queued products is listed too.
std::vector<std::string> repartosWithPendingPriceChange(const store::ProductsByReparto& products,
                                                        const store::EnqueuedPrices* enqueued,
                                                        const UltimiCambiWindow& window) {
  std::vector<std::string> repartoIds;
  for (const auto& [repartoId, list] : products) {
    if (!list) continue;
    const bool hasRow = std::any_of(list->begin(), list->end(), [&](const store::ProductPtr& product) {
      return isUltimiCambiRow(*product, enqueued, window);
    });
    if (hasRow) repartoIds.push_back(repartoId);
  }
  return repartoIds;
}

UltimiCambiRows ultimiCambiRows(const store::ProductsByReparto& products, const store::EnqueuedPrices* enqueued,
                                const UltimiCambiWindow& window) {
  // These views point into the products' own ids and avoid copying each one, so the products must
  // stay unchanged until the signature is built.
  std::vector<std::string_view> ids;
  forEachRow(products, enqueued, window,
             [&](const std::string&, const store::Product& product) { ids.emplace_back(product.id); });
  // Sorting makes the signature independent of department and list order, so moving products
  // around doesn't make the badge return.
  std::sort(ids.begin(), ids.end());
  UltimiCambiRows rows;
  rows.count = ids.size();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // The separator keeps different id sets apart: "a", "bc" and "ab", "c" would otherwise both
    // join to "abc".
    if (i > 0) rows.signature += '\0';
    rows.signature += ids[i];
  }
  return rows;
}

// Compares ids, not counts: if one row leaves and another enters, the count stays equal but the
// badge shows again.
std::size_t ultimiCambiBadgeCount(const UltimiCambiRows& rows, std::string_view seenSignature) {
  return rows.count > 0 && rows.signature != seenSignature ? rows.count : 0;
}

std::string formatUltimoCambio(std::string_view iso, const LocalCalendar& calendar) {
  const auto epochMs = iso.empty() ? std::nullopt : protocol::parseIso8601(iso);
  if (!epochMs) return "—";
  const LocalDateTime local = calendar(*epochMs);
  char text[40];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d, %02d:%02d", local.day, local.month, local.year, local.hour,
                local.minute);
  return text;
}

}  // namespace lumaro::workspace
