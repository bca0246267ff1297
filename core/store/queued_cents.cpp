/*
 * Holds a queued price as an integer where 64 bits suffice and as a double beyond that, so
 * ordinary cents stay exact.
 */
#include "core/store/queued_cents.h"

#include <cmath>

#include "core/store/enqueued_prices.h"
#include "core/store/number_text.h"

namespace lumaro::store {

std::optional<QueuedCents> QueuedCents::rounded(double number) {
  const double cents = roundHalfUp(number);
  if (!std::isfinite(cents)) return std::nullopt;
  constexpr double INT64_BOUND = 9223372036854775808.0;  // 2^63
  // The upper bound is exclusive because 2^63 is one more than the largest 64-bit integer and
  // casting it would be undefined; −2^63 itself fits.
  if (cents >= -INT64_BOUND && cents < INT64_BOUND) return QueuedCents(static_cast<std::int64_t>(cents));
  return QueuedCents(cents);
}

std::optional<std::int64_t> QueuedCents::whole() const {
  if (const auto* cents = std::get_if<std::int64_t>(&value_)) return *cents;
  return std::nullopt;
}

double QueuedCents::number() const {
  if (const auto* cents = std::get_if<std::int64_t>(&value_)) return static_cast<double>(*cents);
  return std::get<double>(value_);
}

std::string QueuedCents::text() const {
  if (const auto cents = whole()) return std::to_string(*cents);
  return numberText(number());
}

}  // namespace lumaro::store
