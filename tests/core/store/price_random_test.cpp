// Randomized inputs for the price parser, with a fixed seed so a failure
// repeats. The same invariants run under libFuzzer (fuzz/price_fuzz.cpp).
#include <array>
#include <random>
#include <string>
#include <gtest/gtest.h>

#include "core/store/price.h"
#include "fuzz/price_invariants.h"

namespace lumaro::store {
namespace {

constexpr std::array<std::string_view, 7> SPACES{" ", "\t", "\xC2\xA0", "\xE2\x80\xAF", "\xE2\x80\x89",
                                                 "\xE3\x80\x80", "\xEF\xBB\xBF"};

// Pieces that prices and near-prices are made of, including broken UTF-8.
constexpr std::array<std::string_view, 24> PIECES{
    "0", "1", "2", "3", "5", "9", "00", "999", ".", ",", "+", "-", "\xE2\x82\xAC", " ", "\xC2\xA0",
    "\xE2\x80\xAF", "\xE2\x80\x8B", "\xE2\x88\x92", "a", "e", "\xE2", "\x80", "\xC2", std::string_view("\0", 1)};

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : rng_(seed) {}

  std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  std::int64_t cents() {
    // Mostly small prices, sometimes anything up to the maximum.
    const std::int64_t top = below(4) == 0 ? MAX_PRICE_CENTS : 1'000'000;
    return std::uniform_int_distribution<std::int64_t>(0, top)(rng_);
  }
  std::string_view space() { return SPACES[below(SPACES.size())]; }

  // The cents spelled in one of the accepted forms, with white space strewn in.
  std::string spell(std::int64_t value) {
    const std::string euros = std::to_string(value / 100);
    const std::int64_t rest = value % 100;
    std::string decimals = std::to_string(rest / 10) + std::to_string(rest % 10);
    if (rest % 10 == 0 && below(2) == 0) decimals.pop_back();  // "3,5" is tenths
    std::string text;
    switch (below(5)) {
      case 0: text = dotted(euros) + "," + decimals; break;
      case 1: text = euros + "," + decimals; break;
      case 2: text = rest == 0 && euros.size() > 3 ? dotted(euros) : euros + "," + decimals; break;
      case 3: text = euros + "." + decimals; break;
      default: text = rest == 0 ? euros : euros + "," + decimals; break;
    }
    if (below(3) == 0) text = "+" + text;
    for (std::size_t n = below(3); n > 0; --n) text.insert(charBoundary(text), space());
    if (below(2) == 0) text += std::string(space()) + "\xE2\x82\xAC" + std::string(space());
    return text;
  }

  std::string randomPieces() {
    std::string text;
    for (std::size_t n = below(16); n > 0; --n) text += PIECES[below(PIECES.size())];
    return text;
  }

  // Small edits: insert a piece, drop a byte, flip a byte, repeat a slice.
  std::string mutate(std::string text) {
    for (std::size_t n = 1 + below(3); n > 0; --n) {
      const std::size_t at = below(text.size() + 1);
      switch (below(4)) {
        case 0: text.insert(at, PIECES[below(PIECES.size())]); break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        case 2:
          if (at < text.size()) text[at] = static_cast<char>(below(256));
          break;
        default: text.insert(at, text.substr(below(text.size() + 1), 1 + below(4))); break;
      }
    }
    return text;
  }

 private:
  // A position that does not split a multi-byte character.
  std::size_t charBoundary(const std::string& text) {
    std::size_t at = below(text.size() + 1);
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    return at;
  }

  static std::string dotted(const std::string& digits) {
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
      out += digits[i];
    }
    return out;
  }

  std::mt19937_64 rng_;
};

TEST(PriceRandom, EverySpellingOfAPriceReadsBackToItsCents) {
  Generator gen(20240611);
  for (int i = 0; i < 50'000; ++i) {
    const std::int64_t value = gen.cents();
    const std::string text = gen.spell(value);
    const PriceParseResult parsed = parsePriceStrict(text);
    ASSERT_TRUE(parsed.ok) << text << " → " << parsed.reason;
    ASSERT_EQ(parsed.cents, value) << text;
  }
}

TEST(PriceRandom, InvariantsHoldForRandomAndMutatedText) {
  Generator gen(7);
  for (int i = 0; i < 300'000; ++i) {
    std::string input;
    switch (gen.below(3)) {
      case 0: input = gen.randomPieces(); break;
      case 1: input = gen.mutate(gen.spell(gen.cents())); break;
      default: input = gen.mutate(gen.randomPieces()); break;
    }
    const std::string broken = fuzz::checkPriceInvariants(input);
    ASSERT_EQ(broken, "") << "input bytes: " << ::testing::PrintToString(input);
  }
}

}  // namespace
}  // namespace lumaro::store
