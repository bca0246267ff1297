// The queue controls' texts and the percentage field.
#include "core/workspace/queue_labels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace lumaro::workspace {
namespace {

// Covers both directions of the queue controls' text: counts, busy flags and percentages become
// Italian labels, and a typed percentage becomes a number or nothing. Each test is a table of
// independent cases with no shared state.
TEST(QueueLabels, CountTheTagsAndShowTheSend) {
  struct Case {
    std::string text;
    const char* expected;
  };
  // Only a count of 1 takes the singular, and a running send replaces the count. The sum 0.1 + 0.2
  // is not exactly 0.3 in binary, and the label prints it unrounded.
  const Case cases[] = {
      {cambiaTagsLabel(0, false), "Cambia 0 tags"},
      {cambiaTagsLabel(1, false), "Cambia 1 tag"},
      {cambiaTagsLabel(12, false), "Cambia 12 tags"},
      {cambiaTagsLabel(3, true), "Invio in corso…"},
      {inviaAllaCodaLabel(false), "Invia alla coda"},
      {inviaAllaCodaLabel(true), "Invio in corso…"},
      {cancellaCambiPrezzoLabel(0), "Cancella"},
      {cancellaCambiPrezzoLabel(1), "Cancella"},
      {cancellaCambiPrezzoLabel(2), "Cancella tutti i cambi"},
      {codaCountLabel(0), "0 tags in coda"},
      {codaCountLabel(1), "1 tag in coda"},
      {codaCountLabel(7), "7 tags in coda"},
      {cancelareDallaCodaLabel(-1), "Cancellare dalla coda"},
      {cancelareDallaCodaLabel(0), "Cancellare dalla coda"},
      {cancelareDallaCodaLabel(1), "Cancellare 1 dalla coda"},
      {cancelareDallaCodaLabel(4), "Cancellare 4 dalla coda"},
      {formatPercentLabel(10), "+10%"},
      {formatPercentLabel(12.5), "+12.5%"},
      {formatPercentLabel(-10), "-10%"},
      {formatPercentLabel(0), "0%"},
      {formatPercentLabel(0.1 + 0.2), "+0.30000000000000004%"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(ParsePercentInput, ReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    std::optional<double> percent;
  };
  // Percent signs and blanks may come before the number, and a comma works as the decimal point.
  // Reading stops at the first character that cannot continue the number, so "1,5,3" gives 1.5.
  // Zero counts as no input, "-0,0" included.
  const Case cases[] = {
      {"10", 10},
      {"12,5 %", 12.5},
      {" +10% ", 10},
      {"-10%", -10},
      {"%-5", -5},
      {"% 5", 5},
      {"7.5", 7.5},
      {",5", 0.5},
      {"5.", 5},
      {"1,5,3", 1.5},
      {"3.2.1", 3.2},
      {"20 percento", 20},
      {"-", std::nullopt},
      {"0", std::nullopt},
      {"0%", std::nullopt},
      {"-0,0", std::nullopt},
      {"abc", std::nullopt},
      {"%", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {".", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parsePercentInput(c.text), c.percent) << '"' << c.text << '"';
}

}  // namespace
}  // namespace lumaro::workspace
