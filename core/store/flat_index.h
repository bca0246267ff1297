// A hash index that stores no keys: each entry is 32 bits of a key's hash and
// a small value (a position); lookups confirm a match by asking the caller for
// the key behind a value. One flat array of 8-byte entries (for positions),
// linear probing, so a batch that looks up every product of a large store
// touches little memory.
// Internal to core/store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace lumaro::store {

// The one hash of texts in the store: every index and lookup table hashes ids and keys with it.
inline std::uint64_t textHash(std::string_view text) {
  const std::uint64_t hash = std::hash<std::string_view>{}(text);
  return hash == 0 ? 1 : hash;  // 0 stands for "no key" where callers need one
}

// textHash for the standard unordered containers, with lookups by string_view.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return textHash(text); }
};

// Asks the processor to bring the memory at `address` into the caches, for
// reading: a hint, so it never faults. GCC 12 counts a function whose only
// work is a prefetch as one without effects and drops calls to it that it
// has not inlined yet; so this and every helper and lambda that only
// prefetches are always inlined.
[[gnu::always_inline]] inline void fetchIntoCache(const void* address) { __builtin_prefetch(address, 0, 3); }

// The slots of an open-addressing table for this many entries: a power of
// two, at most half full.
inline std::size_t tableCapacity(std::size_t entries) {
  std::size_t capacity = 16;
  while (capacity < entries * 2) capacity *= 2;
  return capacity;
}

template <class Value>
class FlatIndex {
 public:
  void reserve(std::size_t entries) {
    const std::size_t capacity = tableCapacity(entries);
    if (capacity > slots_.size()) rehash(capacity);
  }

  // Entries with equal hashes may coexist (several items with one key).
  void insert(std::uint64_t hash, Value value) {
    if ((size_ + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 16 : slots_.size() * 2);
    const std::uint32_t key = keyOf(hash);
    std::size_t at = key & mask();
    while (slots_[at].key != 0) at = (at + 1) & mask();
    slots_[at] = Slot{key, value};
    ++size_;
  }

  // Calls visit(value) for every entry with this hash; `visit` returns false to stop.
  template <class Visit>
  void visit(std::uint64_t hash, Visit visitor) const {
    if (slots_.empty()) return;
    const std::uint32_t key = keyOf(hash);
    for (std::size_t at = key & mask(); slots_[at].key != 0; at = (at + 1) & mask()) {
      if (slots_[at].key == key && !visitor(slots_[at].value)) return;
    }
  }

  // Asks the processor to fetch the slot a lookup of `hash` starts at: loops
  // over many keys call it a few keys ahead, so their lookups do not each wait
  // for memory once the table outgrows the caches.
  [[gnu::always_inline]] void prefetch(std::uint64_t hash) const {
    if (!slots_.empty()) fetchIntoCache(&slots_[keyOf(hash) & mask()]);
  }

  // Calls fetch(value) for the entry of this hash in the slot its lookup
  // starts at or the next one, where nearly all entries sit in a table kept
  // at most half full; `fetch` asks the processor for the key behind the
  // value.
  template <class Fetch>
  [[gnu::always_inline]] void prefetchValue(std::uint64_t hash, Fetch fetch) const {
    if (slots_.empty()) return;
    const std::uint32_t key = keyOf(hash);
    const std::size_t home = key & mask();
    if (slots_[home].key == key) {
      fetch(slots_[home].value);
    } else if (const Slot& next = slots_[(home + 1) & mask()]; next.key == key) {
      fetch(next.value);
    }
  }

  // The first entry with this hash for which matches(value) holds.
  template <class Matches>
  const Value* find(std::uint64_t hash, Matches matches) const {
    const Value* found = nullptr;
    visit(hash, [&](const Value& value) {
      if (!matches(value)) return true;
      found = &value;
      return false;
    });
    return found;
  }

  // Removes the entry with this hash and exactly this value, if there is one.
  bool erase(std::uint64_t hash, const Value& value) {
    if (slots_.empty()) return false;
    const std::uint32_t key = keyOf(hash);
    std::size_t at = key & mask();
    while (slots_[at].key != 0 && !(slots_[at].key == key && slots_[at].value == value))
      at = (at + 1) & mask();
    if (slots_[at].key == 0) return false;
    // Backward shift: later entries of the probe run move up, so no marker is left behind.
    std::size_t hole = at;
    for (std::size_t next = (hole + 1) & mask(); slots_[next].key != 0; next = (next + 1) & mask()) {
      const std::size_t home = slots_[next].key & mask();
      const bool canMove = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
      if (canMove) {
        slots_[hole] = slots_[next];
        hole = next;
      }
    }
    slots_[hole] = Slot{};
    --size_;
    return true;
  }

  // Replaces the value of the entry with this hash and value `from`.
  bool replace(std::uint64_t hash, const Value& from, const Value& to) {
    if (slots_.empty()) return false;
    const std::uint32_t key = keyOf(hash);
    for (std::size_t at = key & mask(); slots_[at].key != 0; at = (at + 1) & mask()) {
      if (slots_[at].key == key && slots_[at].value == from) {
        slots_[at].value = to;
        return true;
      }
    }
    return false;
  }

  void clear() {
    slots_.clear();
    size_ = 0;
  }
  std::size_t size() const { return size_; }

 private:
  // The hash's low 32 bits with the top bit set, so 0 marks an empty slot
  // and the low bits still give an entry's home slot (tables stay below 2^31).
  struct Slot {
    std::uint32_t key = 0;
    Value value{};
  };
  static std::uint32_t keyOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash) | 0x8000'0000U; }

  std::size_t mask() const { return slots_.size() - 1; }

  void rehash(std::size_t capacity) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
    for (const Slot& slot : old) {
      if (slot.key == 0) continue;
      std::size_t at = slot.key & mask();
      while (slots_[at].key != 0) at = (at + 1) & mask();
      slots_[at] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

// The default of lookUpInOrder's `fetchKey`: nothing beyond the slots.
struct NoKeyFetch {
  template <class Value>
  void operator()(const Value&) const {}
};

// Calls look(i, hashes[i]) for every i in order: for loops that look up or
// insert many keys, which would each wait for memory once the table outgrows
// the caches. The slot of each hash is fetched a few keys before its turn;
// with `fetchKey`, which asks the processor for the key behind an entry's
// value, each candidate's key is fetched too, a few keys later, from the slot
// fetched by then, so that confirming a match does not wait either.
template <class Index, class Look, class FetchKey = NoKeyFetch>
void lookUpInOrder(const Index& index, std::span<const std::uint64_t> hashes, Look look,
                   FetchKey fetchKey = {}) {
  constexpr bool FETCH_KEYS = !std::is_same_v<FetchKey, NoKeyFetch>;
  constexpr std::size_t KEY_AHEAD = 8;
  constexpr std::size_t SLOT_AHEAD = FETCH_KEYS ? 2 * KEY_AHEAD : KEY_AHEAD;
  for (std::size_t i = 0; i < hashes.size(); ++i) {
    if (i + SLOT_AHEAD < hashes.size()) index.prefetch(hashes[i + SLOT_AHEAD]);
    if constexpr (FETCH_KEYS) {
      if (i + KEY_AHEAD < hashes.size()) index.prefetchValue(hashes[i + KEY_AHEAD], fetchKey);
    }
    look(i, hashes[i]);
  }
}

}  // namespace lumaro::store
