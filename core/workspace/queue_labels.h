// The short texts of the queue's controls, and the percentage field's reading.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro::workspace {

// "Invio in corso…" while busy; "Cambia 0 tags", "Cambia 1 tag", "Cambia {n} tags".
std::string cambiaTagsLabel(std::int64_t n, bool busy);
// "Invio in corso…" while busy, else "Invia alla coda".
std::string inviaAllaCodaLabel(bool busy);
// "Cancella" for at most one change, else "Cancella tutti i cambi".
std::string cancellaCambiPrezzoLabel(std::int64_t n);
// "1 tag in coda", else "{n} tags in coda".
std::string codaCountLabel(std::int64_t n);
// "Cancellare dalla coda" (n ≤ 0), "Cancellare 1 dalla coda", "Cancellare {n} dalla coda".
std::string cancelareDallaCodaLabel(std::int64_t n);
// "+{p}%" above 0, else "{p}%"; the number as JavaScript writes it ("+12.5%", "-10%").
std::string formatPercentLabel(double percent);
// Trimmed, the first "%" removed, the first "," read as "."; the longest
// leading decimal number (sign allowed). None when empty, without a number, or 0.
std::optional<double> parsePercentInput(std::string_view text);

}  // namespace lumaro::workspace
