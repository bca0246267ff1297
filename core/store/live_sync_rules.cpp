/*
 * Stateless rules for keeping an open store in step with remote changes. Revisions are compared as
 * digit strings and not converted to integers, so one with more digits than 64 bits can hold still
 * orders correctly; texts that are not integers can only be told equal or different. The notice is
 * picked by testing an event's kinds from the most specific message to the most general.
 */
#include "core/store/live_sync_rules.h"

#include <algorithm>

#include "core/store/store_ops.h"

namespace lumaro::store {
namespace {

// An optional minus followed by at least one digit. The second empty check rejects a lone "-", and
// a leading "+" or a space fails too.
bool isIntegerText(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The magnitude's digits without leading zeros ("" for zero).
std::string_view digitsOf(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  const auto first = text.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// "-0" is not negative, so it compares equal to "0". Reading front() needs a non-empty text, which
// isIntegerText has established before any comparison starts.
bool isNegative(std::string_view text) { return text.front() == '-' && !digitsOf(text).empty(); }

// <0, 0 or >0 as a is less than, equal to or greater than b.
int compareIntegerTexts(std::string_view a, std::string_view b) {
  const bool negativeA = isNegative(a);
  const bool negativeB = isNegative(b);
  if (negativeA != negativeB) return negativeA ? -1 : 1;
  const auto digitsA = digitsOf(a);
  const auto digitsB = digitsOf(b);
  int magnitude = 0;
  // With leading zeros gone, more digits means a larger magnitude: "10" beats "9", where a plain
  // text comparison would put "9" higher.
  if (digitsA.size() != digitsB.size()) {
    magnitude = digitsA.size() < digitsB.size() ? -1 : 1;
  } else {
    magnitude = digitsA.compare(digitsB);
  }
  // Between two negatives the larger magnitude is the smaller number: for "-5" and "-3" the digits
  // compare as greater, and the sign flip reports less.
  return negativeA ? -magnitude : magnitude;
}

bool isPriceKind(std::string_view kind) {
  return kind == ops::PatchProduct::KIND || kind == ops::EnqueuePrice::KIND || kind == ops::DequeuePrice::KIND;
}

template <class Predicate>
bool anyKind(const protocol::StoreLiveEvent& event, Predicate predicate) {
  return std::any_of(event.kinds.begin(), event.kinds.end(), [&](const std::string& kind) { return predicate(kind); });
}

}  // namespace

std::string_view saveStatusText(SaveStatus status) {
  switch (status) {
    case SaveStatus::idle: return "idle";
    case SaveStatus::dirty: return "dirty";
    case SaveStatus::saving: return "saving";
    case SaveStatus::saved: return "saved";
    case SaveStatus::error: return "error";
  }
  return "idle";
}

bool isRemoteRevisionNewer(std::string_view remote, const std::optional<std::string>& local) {
  if (!local || local->empty()) return true;
  if (isIntegerText(remote) && isIntegerText(*local)) return compareIntegerTexts(remote, *local) > 0;
  return remote != *local;
}

bool isLocalDirty(const LocalSaveState& state) {
  return state.hasPendingSave || state.saveTimerRunning || state.status == SaveStatus::dirty ||
         state.status == SaveStatus::saving;
}

std::int64_t reconnectDelayMs(int failuresBefore) {
  // Clamping keeps the shift between 0 and 5 for negative or very large counts: 0 gives 800 ms, 3
  // gives 6,400 ms, and 5 or more gives 25,600 ms.
  const int exponent = std::clamp(failuresBefore, 0, 5);
  return std::min<std::int64_t>(30'000, std::int64_t{800} << exponent);
}

std::string toastMessageFor(const protocol::StoreLiveEvent& event, const StoreSnapshot& snapshot) {
  const bool priceChange = anyKind(event, isPriceKind);
  // The product is named only when the event lists exactly one; if it is not in the snapshot or
  // has no name, the general price message below is used.
  if (priceChange && event.productIds.size() == 1) {
    const auto* product = findProductIn(snapshot, event.productIds.front());
    if (product && product->name && !product->name->empty()) return "Prezzo aggiornato: " + *product->name;
  }
  if (priceChange) return "Prezzo aggiornato da un altro dispositivo";
  if (anyKind(event, isCatalogKind)) return "Catalogo aggiornato da un altro dispositivo";
  if (anyKind(event, isTagKind)) return "Etichette aggiornate da un altro dispositivo";
  if (anyKind(event, isPlanKind)) return "Piano aggiornato da un altro dispositivo";
  if (anyKind(event, isRepartoKind)) return "Reparti aggiornati da un altro dispositivo";
  return "Negozio aggiornato da un altro dispositivo";
}

}  // namespace lumaro::store
