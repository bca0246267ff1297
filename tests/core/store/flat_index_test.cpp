#include "core/store/flat_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace lumaro::store {
namespace {

std::vector<std::uint32_t> valuesOf(const FlatIndex<std::uint32_t>& index, std::uint64_t hash) {
  std::vector<std::uint32_t> values;
  index.visit(hash, [&](std::uint32_t value) {
    values.push_back(value);
    return true;
  });
  std::sort(values.begin(), values.end());
  return values;
}

// Random inserts, erases and replacements against a plain map. Hashes come
// from a small pool whose members share their low bits, or differ only above
// bit 32, so probe runs are long, wrap around the end of the table, and
// entries of different hashes meet in one run.
TEST(FlatIndex, AgreesWithAMapThroughInsertsErasesAndReplacements) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 40; ++round) {
    std::vector<std::uint64_t> hashes;
    for (int i = 0; i < 24; ++i) {
      const std::uint64_t low = (round % 2 == 0) ? (random() % 4) * 16 + 15 : random();
      hashes.push_back(((random() % 3) << 40) | (low & 0xffff'ffffU) | 1);
    }
    FlatIndex<std::uint32_t> index;
    std::map<std::uint64_t, std::multiset<std::uint32_t>> expected;
    std::uint32_t nextValue = 0;
    for (int step = 0; step < 600; ++step) {
      const std::uint64_t hash = hashes[random() % hashes.size()];
      auto& values = expected[hash];
      const int action = static_cast<int>(random() % 3);
      if (action == 0 || values.empty()) {
        index.insert(hash, nextValue);
        values.insert(nextValue++);
      } else if (action == 1) {
        const std::uint32_t value = *std::next(values.begin(), static_cast<long>(random() % values.size()));
        ASSERT_TRUE(index.erase(hash, value));
        values.erase(values.find(value));
        EXPECT_FALSE(index.erase(hash, nextValue)) << "a value never inserted";
      } else {
        const std::uint32_t value = *values.begin();
        ASSERT_TRUE(index.replace(hash, value, nextValue));
        values.erase(values.begin());
        values.insert(nextValue++);
      }
      for (const std::uint64_t probe : hashes) {
        const auto& want = expected[probe];
        // A lookup may offer entries of another hash with the same low 32 bits
        // (callers confirm by key); it never misses one of its own.
        const auto got = valuesOf(index, probe);
        for (const std::uint32_t value : want) {
          ASSERT_TRUE(std::binary_search(got.begin(), got.end(), value))
              << "round " << round << " step " << step << ": value " << value << " lost";
        }
      }
    }
    std::size_t total = 0;
    for (const auto& [hash, values] : expected) total += values.size();
    EXPECT_EQ(index.size(), total);
  }
}

TEST(FlatIndex, FindStopsAtTheFirstMatchTheCallerConfirms) {
  FlatIndex<std::uint32_t> index;
  for (std::uint32_t value = 0; value < 5; ++value) index.insert(42, value);
  const std::uint32_t* found = index.find(42, [](std::uint32_t value) { return value >= 3; });
  ASSERT_NE(found, nullptr);
  EXPECT_GE(*found, 3U);
  EXPECT_EQ(index.find(42, [](std::uint32_t) { return false; }), nullptr);
  EXPECT_EQ(index.find(43, [](std::uint32_t) { return true; }), nullptr);
}

}  // namespace
}  // namespace lumaro::store
