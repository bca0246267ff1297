#include "core/store/optional_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumaro::store {
namespace {

using std::string_literals::operator""s;

// Every way a member is held: absent, inside the value (up to 14 bytes), in an
// allocation (15 bytes and up); with multi-byte characters and a NUL inside.
const std::vector<std::optional<std::string>>& samples() {
  static const std::vector<std::optional<std::string>> all = {
      std::nullopt,
      "",
      "a",
      "0,99 €",
      "12345678901234",   // the longest held inside
      "123456789012345",  // the shortest allocated
      "prod-m5dq7ggn-f",
      "nul\0inside"s,
      "https://img.example.com/p/8387591160545.webp",
      std::string(100'000, 'x'),
  };
  return all;
}

std::string describe(const std::optional<std::string>& text) {
  return text ? "\"" + text->substr(0, 20) + "\" (" + std::to_string(text->size()) + " bytes)" : "absent";
}

// Holds what the std::optional it was made from holds, through every way of making and moving it.
TEST(OptionalText, HoldsWhatItWasGivenThroughCopiesMovesAndAssignments) {
  for (const auto& sample : samples()) {
    SCOPED_TRACE(describe(sample));
    const OptionalText made(sample);
    EXPECT_EQ(made.has_value(), sample.has_value());
    EXPECT_EQ(static_cast<std::optional<std::string>>(made), sample);
    EXPECT_EQ(made.value_or("fallback"), sample.value_or("fallback"));
    if (sample) {
      EXPECT_EQ(std::string(*made), *sample);
      EXPECT_EQ(made->size(), sample->size());
    } else {
      EXPECT_THROW((void)made.value(), std::bad_optional_access);
      EXPECT_TRUE((*made).empty());
    }

    OptionalText copied(made);
    EXPECT_EQ(copied, made);
    copied.emplace("changed");  // a copy shares long characters, never a change to them
    EXPECT_EQ(static_cast<std::optional<std::string>>(made), sample);
    copied = made;

    OptionalText moved(std::move(copied));
    EXPECT_EQ(moved, made);

    for (const auto& previous : samples()) {
      OptionalText assigned(previous);
      assigned = made;
      EXPECT_EQ(assigned, made) << "over " << describe(previous);
      OptionalText moveAssigned(previous);
      moveAssigned = OptionalText(made);
      EXPECT_EQ(moveAssigned, made) << "over " << describe(previous);
    }
  }
}

TEST(OptionalText, TakesItsOwnCharactersAndSurvivesSelfAssignment) {
  for (const auto& sample : samples()) {
    if (!sample || sample->empty()) continue;
    SCOPED_TRACE(describe(sample));
    OptionalText text(sample);
    text = *text;
    EXPECT_EQ(text, sample);
    text.emplace((*text).substr(1));
    EXPECT_EQ(text, sample->substr(1));
    const OptionalText& same = text;
    text = same;
    EXPECT_EQ(text, sample->substr(1));
  }
}

// Equality and order agree with std::optional<std::string> for every pair.
TEST(OptionalText, ComparesAsStdOptional) {
  for (const auto& a : samples()) {
    for (const auto& b : samples()) {
      SCOPED_TRACE(describe(a) + " vs " + describe(b));
      const OptionalText ta(a);
      const OptionalText tb(b);
      EXPECT_EQ(ta == tb, a == b);
      EXPECT_EQ(ta == b, a == b);
      EXPECT_EQ(ta < tb, a < b);
      if (b) EXPECT_EQ(ta == *b, a == *b);
    }
    EXPECT_EQ(OptionalText(a) == std::nullopt, !a.has_value());
  }
}

TEST(OptionalText, ResetAndMovedFromAreAbsent) {
  OptionalText text(std::string(40, 'y'));
  OptionalText taken(std::move(text));
  EXPECT_FALSE(
      text.has_value());  // NOLINT(bugprone-use-after-move): the state after a move is part of the contract
  EXPECT_EQ(*taken, std::string(40, 'y'));
  taken.reset();
  EXPECT_FALSE(taken);
  taken = "back";
  EXPECT_EQ(taken, "back");
}

}  // namespace
}  // namespace lumaro::store
