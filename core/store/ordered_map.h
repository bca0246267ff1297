// A map from text keys that remembers insertion order, with hashed lookup.
// The store's department order and the queue's order are the order users see,
// so the snapshot keeps its keyed members in one of these.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumaro::store {

template <class Value>
class InsertionOrderedMap {
 public:
  using Entry = std::pair<std::string, Value>;
  using const_iterator = typename std::vector<Entry>::const_iterator;

  InsertionOrderedMap() = default;

  const Value* find(std::string_view key) const {
    const auto found = index_.find(key);
    return found == index_.end() ? nullptr : &entries_[found->second].second;
  }
  Value* find(std::string_view key) {
    const auto found = index_.find(key);
    return found == index_.end() ? nullptr : &entries_[found->second].second;
  }
  bool contains(std::string_view key) const { return index_.find(key) != index_.end(); }

  // A new key goes last; an existing key keeps its place and takes the value.
  Value& insertOrAssign(std::string_view key, Value value) {
    if (auto* existing = find(key)) {
      *existing = std::move(value);
      return *existing;
    }
    index_.emplace(std::string(key), entries_.size());
    return entries_.emplace_back(std::string(key), std::move(value)).second;
  }

  // Keeps the order of the others; linear in the size.
  bool erase(std::string_view key) {
    const auto found = index_.find(key);
    if (found == index_.end()) return false;
    const std::size_t position = found->second;
    index_.erase(found);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
    for (std::size_t i = position; i < entries_.size(); ++i) index_.find(entries_[i].first)->second = i;
    return true;
  }

  void reserve(std::size_t count) {
    entries_.reserve(count);
    index_.reserve(count);
  }
  void clear() {
    entries_.clear();
    index_.clear();
  }

  // Hands the entries over, in order; the map is empty afterwards.
  std::vector<Entry> releaseEntries() {
    index_.clear();
    return std::exchange(entries_, {});
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const std::vector<Entry>& entries() const { return entries_; }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

  // Equal when the same keys hold equal values in the same order.
  friend bool operator==(const InsertionOrderedMap& a, const InsertionOrderedMap& b) {
    return a.entries_ == b.entries_;
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
  };

  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
};

}  // namespace lumaro::store
