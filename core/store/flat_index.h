// A hash index that stores no keys: each entry is a key's hash and a small
// value (a position); lookups confirm a match by asking the caller for the
// key behind a value. One flat array, linear probing, so a batch that looks
// up every product of a large store touches little memory.
// Internal to core/store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace lumaro::store {

inline std::uint64_t textHash(std::string_view text) {
  const std::uint64_t hash = std::hash<std::string_view>{}(text);
  return hash == 0 ? 1 : hash;  // 0 marks an empty slot
}

template <class Value>
class FlatIndex {
 public:
  void reserve(std::size_t entries) {
    std::size_t capacity = 16;
    while (capacity < entries * 2) capacity *= 2;
    if (capacity > slots_.size()) rehash(capacity);
  }

  // Entries with equal hashes may coexist (several items with one key).
  void insert(std::uint64_t hash, Value value) {
    if ((size_ + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 16 : slots_.size() * 2);
    std::size_t at = hash & mask();
    while (slots_[at].hash != 0) at = (at + 1) & mask();
    slots_[at] = Slot{hash, value};
    ++size_;
  }

  // Calls visit(value) for every entry with this hash; `visit` returns false to stop.
  template <class Visit>
  void visit(std::uint64_t hash, Visit visitor) const {
    if (slots_.empty()) return;
    for (std::size_t at = hash & mask(); slots_[at].hash != 0; at = (at + 1) & mask()) {
      if (slots_[at].hash == hash && !visitor(slots_[at].value)) return;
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
    std::size_t at = hash & mask();
    while (slots_[at].hash != 0 && !(slots_[at].hash == hash && slots_[at].value == value)) at = (at + 1) & mask();
    if (slots_[at].hash == 0) return false;
    // Backward shift: later entries of the probe run move up, so no marker is left behind.
    std::size_t hole = at;
    for (std::size_t next = (hole + 1) & mask(); slots_[next].hash != 0; next = (next + 1) & mask()) {
      const std::size_t home = slots_[next].hash & mask();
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
    for (std::size_t at = hash & mask(); slots_[at].hash != 0; at = (at + 1) & mask()) {
      if (slots_[at].hash == hash && slots_[at].value == from) {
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
  struct Slot {
    std::uint64_t hash = 0;
    Value value{};
  };

  std::size_t mask() const { return slots_.size() - 1; }

  void rehash(std::size_t capacity) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
    for (const Slot& slot : old) {
      if (slot.hash == 0) continue;
      std::size_t at = slot.hash & mask();
      while (slots_[at].hash != 0) at = (at + 1) & mask();
      slots_[at] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace lumaro::store
