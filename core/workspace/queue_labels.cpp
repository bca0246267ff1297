/*
 * Words the texts for queueing and cancelling price changes, and converts percentages between
 * numbers and text. The label functions choose singular or plural from a count, and a busy flag
 * overrides the count where there is one. parsePercentInput cleans typed text and hands it to
 * leadingNumber, while formatPercentLabel goes the other way. Nothing is kept between calls.
 */
#include "core/workspace/queue_labels.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "core/store/number_text.h"
#include "core/store/price.h"

namespace lumaro::workspace {
namespace {

constexpr std::string_view SENDING = "Invio in corso…";

// The longest leading decimal number of the text, sign allowed: "12.5abc" → 12.5.
std::optional<double> leadingNumber(std::string_view text) {
  std::size_t end = 0;
  if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
  const std::size_t digitsStart = end;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  // Counts the digits on both sides of the point, so zero at the end means no number was found. An
  // exponent is not scanned: "1e3" gives 1.
  std::size_t digits = end - digitsStart;
  if (end < text.size() && text[end] == '.') {
    std::size_t fraction = end + 1;
    while (fraction < text.size() && std::isdigit(static_cast<unsigned char>(text[fraction]))) ++fraction;
    // The point is taken if a digit stands on either side: "5." and ".5" pass, a lone "." leaves
    // digits at 0.
    if (fraction - end - 1 > 0 || digits > 0) {
      digits += fraction - end - 1;
      end = fraction;
    }
  }
  if (digits == 0) return std::nullopt;
  // from_chars takes no leading "+".
  std::string_view number = text.substr(0, end);
  const bool negative = number.front() == '-';
  if (number.front() == '+' || negative) number.remove_prefix(1);
  double value = 0;
  const auto [ptr, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // A value out of double's range ends here and gives no number.
  if (error != std::errc{} || ptr != number.data() + number.size()) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

std::string cambiaTagsLabel(std::int64_t n, bool busy) {
  if (busy) return std::string(SENDING);
  if (n == 1) return "Cambia 1 tag";
  return "Cambia " + std::to_string(n) + " tags";
}

std::string inviaAllaCodaLabel(bool busy) { return busy ? std::string(SENDING) : "Invia alla coda"; }

// Zero and negative counts share the wording for one.
std::string cancellaCambiPrezzoLabel(std::int64_t n) { return n <= 1 ? "Cancella" : "Cancella tutti i cambi"; }

std::string codaCountLabel(std::int64_t n) {
  return n == 1 ? "1 tag in coda" : std::to_string(n) + " tags in coda";
}

std::string cancelareDallaCodaLabel(std::int64_t n) {
  if (n <= 0) return "Cancellare dalla coda";
  if (n == 1) return "Cancellare 1 dalla coda";
  return "Cancellare " + std::to_string(n) + " dalla coda";
}

std::string formatPercentLabel(double percent) {
  // Non-finite values are worded here and never reach numberText.
  const std::string number = std::isfinite(percent) ? store::numberText(percent)
                             : std::isnan(percent) ? "NaN"
                             : percent > 0         ? "Infinity"
                                                   : "-Infinity";
  // A negative number brings its own minus and zero gets no sign: 5 gives "+5%", 0 gives "0%".
  return (percent > 0 ? "+" : "") + number + "%";
}

std::optional<double> parsePercentInput(std::string_view text) {
  std::string cleaned(store::trimWhitespace(text));
  // The sign may stand before or after the number; only the first one is removed.
  if (const auto percent = cleaned.find('%'); percent != std::string::npos) cleaned.erase(percent, 1);
  // The number may follow white space left by the sign, as in "% 5".
  cleaned = store::trimWhitespace(cleaned);
  if (cleaned.empty()) return std::nullopt;
  // A decimal comma becomes the point leadingNumber expects: "12,5%" is "12,5" here, then "12.5".
  if (const auto comma = cleaned.find(','); comma != std::string::npos) cleaned[comma] = '.';
  const auto number = leadingNumber(cleaned);
  // Zero is refused like unreadable text, so a caller that gets a value has a finite, non-zero
  // percentage.
  if (!number || *number == 0 || !std::isfinite(*number)) return std::nullopt;
  return number;
}

}  // namespace lumaro::workspace
