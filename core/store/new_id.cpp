/*
 * Builds ids from a prefix, a time and a process-wide counter, with both numbers in base 36.
 */
#include "core/store/new_id.h"

#include <algorithm>
#include <atomic>

namespace lumaro::store {

std::string toBase36(std::int64_t number) {
  constexpr std::string_view DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz";
  // Work on the magnitude as unsigned so that INT64_MIN has one too.
  std::uint64_t magnitude =
      number < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
  std::string text;
  // Digits come out lowest first, hence the reversal at the end: 71 yields "z", then "1", and
  // becomes "1z". Testing after the first pass gives zero its "0".
  do {
    text.push_back(DIGITS[magnitude % 36]);
    magnitude /= 36;
  } while (magnitude != 0);
  if (number < 0) text.push_back('-');
  std::reverse(text.begin(), text.end());
  return text;
}

std::string newId(std::string_view prefix, std::int64_t nowMs) {
  // Relaxed ordering suffices: threads need distinct numbers, and the counter guards no other
  // data.
  static std::atomic<std::int64_t> counter{0};
  const std::int64_t sequence = counter.fetch_add(1, std::memory_order_relaxed) + 1;
  std::string id(prefix);
  id += '-';
  id += toBase36(nowMs);
  id += '-';
  id += toBase36(sequence);
  return id;
}

}  // namespace lumaro::store
