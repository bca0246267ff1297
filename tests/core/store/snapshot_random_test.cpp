// Randomized snapshot texts, with a fixed seed so that a failure repeats:
// valid snapshots broken byte by byte and changed member by member, each
// checked against the invariants that fuzz/snapshot_fuzz.cpp also runs.
#include <gtest/gtest.h>

#include <array>
#include <boost/json/serialize.hpp>
#include <random>
#include <string>
#include <vector>

#include "core/store/default_snapshot.h"
#include "core/store/snapshot_json.h"
#include "core/store/snapshot_reader.h"
#include "fuzz/snapshot_invariants.h"
#include "snapshot_samples.h"

namespace lumaro::store {
namespace {

namespace json = boost::json;

// Names that steer the reader and the migration onto their special paths.
constexpr std::array<std::string_view, 28> KEYS{
    "storeId",  "plan",          "productsByReparto", "productsByCategory", "eslTags",     "repartos",
    "categories", "designTemplates", "deviceProfiles", "eslTemplates",    "enqueuedPrices", "templateId",
    "id",       "name",          "ean",               "price",              "priceOriginal", "attributes",
    "priceType", "gondolas",     "category",          "repartoId",          "tagType",     "width",
    "packetHeader", "armorId",   "productId",         ""};

// Bytes and words that JSON and snapshots are made of, and some that break them.
constexpr std::array<std::string_view, 28> PIECES{
    "{", "}", "[", "]", "\"", ",", ":", "0", "-1", "1e999", "1.5e-7", "null", "true", "\\u00e8", "\\ud800",
    "\\udc00", "e99999999999",
    "\xC3\xA8", "\xFF", " ", "\n", "\"productsByReparto\":{\"a\":[{}]}", "\"eslTags\":[{}]", "\"plan\":{}",
    "\"storeId\":\"s\"", "18446744073709551616", "\"3,49 \xE2\x82\xAC\"", std::string_view("\0", 1)};

// Every random choice draws from the one generator, so seed and order of calls decide each text. A
// draw added or removed anywhere changes all texts after it. The standard distributions may also
// give other values under another standard library, so a failing round repeats only with the same
// library.
class Mutator {
 public:
  explicit Mutator(std::uint64_t seed) : rng_(seed) {}

  // Gives a number from 0 to n - 1. For n = 0 it gives 0, because n - 1 would wrap round to the
  // largest size_t; a caller that indexes with the result must rule out an empty container first.
  std::size_t below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

  // Small edits of the text: most results are broken JSON, some are not.
  std::string bytewise(std::string text) {
    for (std::size_t edits = 1 + below(4); edits > 0; --edits) {
      // The size is read again for each edit, since earlier edits change it. The position may
      // equal the size: insert, erase, substr and resize accept that, while the cases that index
      // the text test for it.
      const std::size_t at = below(text.size() + 1);
      switch (below(6)) {
        case 0:
          if (at < text.size()) text[at] = static_cast<char>(below(256));
          break;
        case 1:
          text.insert(at, PIECES[below(PIECES.size())]);
          break;
        case 2:
          // Removes 0 to 15 bytes; a count that runs past the end is cut to what is left.
          text.erase(at, below(16));
          break;
        case 3: {
          // Copies up to 63 bytes to another place, which can repeat a member or split a token.
          // The slice is a copy, so the insert cannot disturb its own source.
          const std::string slice = text.substr(at, below(64));
          text.insert(below(text.size() + 1), slice);
          break;
        }
        case 4:
          text.resize(at);
          break;
        default:
          // The test on the first position also proves that the text is not empty, so the second
          // index is in range.
          if (at < text.size()) std::swap(text[at], text[below(text.size())]);
      }
    }
    return text;
  }

  // A JSON value of any kind, sometimes deeply nested.
  json::value randomValue(std::size_t depth = 0) {
    // From depth 4 on only the seven scalar kinds are drawn, which ends the recursion.
    switch (below(depth > 3 ? 7 : 10)) {
      case 0: return nullptr;
      case 1: return below(2) == 0;
      // The cast takes all 64 bits, so negative numbers come up as often as positive ones.
      case 2: return static_cast<std::int64_t>(rng_());
      case 3: return std::uniform_real_distribution<double>(-1e6, 1e6)(rng_);
      // Cuts the piece to three bytes at most, and the byte FF stays as it is, so a string need
      // not be valid UTF-8.
      case 4: return json::string(PIECES[below(PIECES.size())].substr(0, 3));
      case 5: return json::string(KEYS[below(KEYS.size())]);
      case 6: return json::string("ESL-35BWRY");
      case 7: {
        json::array items;
        for (std::size_t n = below(4); n > 0; --n) items.push_back(randomValue(depth + 1));
        return items;
      }
      case 8: {
        json::object members;
        // A name drawn twice overwrites its first value, so the object can end up with fewer than
        // n members.
        for (std::size_t n = below(4); n > 0; --n) members[KEYS[below(KEYS.size())]] = randomValue(depth + 1);
        return members;
      }
      default: {
        // Wraps a 1 in 1 to 80 arrays, from the inside out. The loop needs no recursion, so this
        // depth comes on top of the bound above.
        json::value deep = 1;
        for (std::size_t n = 1 + below(80); n > 0; --n) deep = json::array{std::move(deep)};
        return deep;
      }
    }
  }

  // Member-level edits of a valid snapshot: replaced, removed or renamed members anywhere.
  std::string structural(json::value snapshot) {
    // The snapshot is passed by value, so the caller's base stays whole for later rounds, while
    // the one to five edits of this round add up.
    for (std::size_t edits = 1 + below(5); edits > 0; --edits) edit(snapshot);
    return json::serialize(snapshot);
  }

 private:
  void edit(json::value& root) {
    // With zero steps the root's own members are edited, so storeId or plan can vanish; up to five
    // steps reach into products and fixtures.
    json::value* node = &root;
    // Walk down a random path, then change something there.
    for (std::size_t steps = below(6); steps > 0; --steps) {
      json::value* next = nullptr;
      if (auto* object = node->if_object(); object != nullptr && !object->empty()) {
        next = &(object->begin() + static_cast<std::ptrdiff_t>(below(object->size())))->value();
      } else if (auto* array = node->if_array(); array != nullptr && !array->empty()) {
        next = &(*array)[below(array->size())];
      }
      // A scalar or an empty container ends the walk early, and the edit happens there.
      if (next == nullptr) break;
      node = next;
    }
    if (auto* object = node->if_object(); object != nullptr && !object->empty()) {
      auto member = object->begin() + static_cast<std::ptrdiff_t>(below(object->size()));
      switch (below(3)) {
        case 0:
          member->value() = randomValue();
          break;
        case 1: {
          // The key is copied because the member that holds it is destroyed by the erase.
          const std::string key(member->key());
          object->erase(key);
          break;
        }
        default: {
          // Value and key are taken out before the erase ends the member's life. The new name may
          // already exist, and then the moved value replaces that member's value.
          json::value moved = std::move(member->value());
          const std::string key(member->key());
          object->erase(key);
          (*object)[KEYS[below(KEYS.size())]] = std::move(moved);
        }
      }
    } else if (auto* array = node->if_array()) {
      // An empty array also lands here: below(1) is 0, so the value becomes its first element.
      array->insert(array->begin() + static_cast<std::ptrdiff_t>(below(array->size() + 1)), randomValue());
    } else {
      *node = randomValue();
    }
  }

  std::mt19937_64 rng_;
};

std::vector<std::string> baseTexts() {
  // The demo data is written by the program's own writer, so this base follows changes in the
  // written format, unlike the two fixed samples. The test clock is passed in, not the time of the
  // run.
  const auto demo = createDefaultSnapshot("s-demo", "Demo", "Piano", {.loadDemoData = true}, samples::NOW_MS);
  return {std::string(samples::LEGACY_SNAPSHOT), std::string(samples::CURRENT_SNAPSHOT), writeSnapshotText(demo)};
}

TEST(SnapshotRandom, BrokenBytesNeverBreakAnInvariant) {
  Mutator mutator(20260101);
  const auto bases = baseTexts();
  for (int round = 0; round < 1500; ++round) {
    // The round number modulo three takes the bases in turn, 500 rounds each.
    const std::string text = mutator.bytewise(bases[static_cast<std::size_t>(round) % bases.size()]);
    // The checker answers with a text, empty when all is well. Unreadable input must also give the
    // empty text, since most edited texts are broken JSON.
    const std::string broken = fuzz::checkSnapshotInvariants(text);
    ASSERT_EQ(broken, "") << "round " << round << ": " << text;
  }
}

TEST(SnapshotRandom, ChangedMembersNeverBreakAnInvariant) {
  Mutator mutator(4242);
  std::vector<json::value> bases;
  // std::get throws if a base does not parse, so the test fails here and does not run on a wrong
  // base.
  for (const auto& text : baseTexts()) bases.push_back(std::get<json::value>(parseJsonExact(text)));
  int readable = 0;
  for (int round = 0; round < 1500; ++round) {
    const std::string text = mutator.structural(bases[static_cast<std::size_t>(round) % bases.size()]);
    const std::string broken = fuzz::checkSnapshotInvariants(text);
    ASSERT_EQ(broken, "") << "round " << round << ": " << text;
    readable += readSnapshotText(text, fuzz::SNAPSHOT_CHECK_NOW_MS, fuzz::SNAPSHOT_CHECK_LIMITS).has_value();
  }
  // Most member changes leave a readable snapshot, so the paths after reading are exercised too.
  EXPECT_GT(readable, 750);
}

}  // namespace
}  // namespace lumaro::store
