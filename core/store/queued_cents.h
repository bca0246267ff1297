// The cents of one price queue entry, as the store holds them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace lumaro::store {

// Whole cents. This client only queues prices from 0 to MAX_PRICE_CENTS, but
// another client may have stored any finite number in the queue (1e30): such
// a number is kept, rounded, so that reading and writing the store give it
// back. Cents within 64 bits are held exactly as integers; only a number
// beyond them is held as a double (always a whole one at that size).
class QueuedCents {
 public:
  QueuedCents() = default;
  // Whole cents are the usual entry, so they convert without ceremony.
  QueuedCents(std::int64_t cents) : value_(cents) {}  // NOLINT(google-explicit-constructor)

  // A finite number rounded to whole cents, halves upwards (JavaScript's
  // Math.round, as the service's other clients round); none when not finite.
  static std::optional<QueuedCents> rounded(double number);

  // The cents when they fit in 64 bits; none for a number beyond.
  std::optional<std::int64_t> whole() const;
  // The cents as a double, exact for every number beyond 64 bits.
  double number() const;
  // As JSON writes it: "349", "1e+30".
  std::string text() const;

  friend bool operator==(const QueuedCents&, const QueuedCents&) = default;

 private:
  explicit QueuedCents(double beyond64Bits) : value_(beyond64Bits) {}

  std::variant<std::int64_t, double> value_{std::int64_t{0}};
};

}  // namespace lumaro::store
