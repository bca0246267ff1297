// A map from text keys that remembers insertion order, with hashed lookup.
// The store's department order and the queue's order are the order users see,
// so the snapshot keeps its keyed members in one of these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/store/flat_index.h"

namespace lumaro::store {

template <class Value>
class InsertionOrderedMap {
 public:
  using Entry = std::pair<std::string, Value>;
  using const_iterator = typename std::vector<Entry>::const_iterator;

  InsertionOrderedMap() = default;

  const Value* find(std::string_view key) const {
    const std::uint32_t* position = positionOf(key);
    return position == nullptr ? nullptr : &entries_[*position].second;
  }
  Value* find(std::string_view key) {
    const std::uint32_t* position = positionOf(key);
    return position == nullptr ? nullptr : &entries_[*position].second;
  }
  bool contains(std::string_view key) const { return positionOf(key) != nullptr; }

  // A new key goes last; an existing key keeps its place and takes the value.
  Value& insertOrAssign(std::string_view key, Value value) {
    if (auto* existing = find(key)) {
      *existing = std::move(value);
      return *existing;
    }
    index_.insert(textHash(key), static_cast<std::uint32_t>(entries_.size()));
    return entries_.emplace_back(std::string(key), std::move(value)).second;
  }

  // Keeps the order of the others; linear in the size (the later entries move up, and are indexed afresh).
  bool erase(std::string_view key) {
    const std::uint32_t* found = positionOf(key);
    if (found == nullptr) return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*found));
    index_.clear();
    index_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.insert(textHash(entries_[i].first), static_cast<std::uint32_t>(i));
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
  const std::uint32_t* positionOf(std::string_view key) const {
    return index_.find(textHash(key), [&](std::uint32_t position) { return entries_[position].first == key; });
  }

  std::vector<Entry> entries_;
  FlatIndex<std::uint32_t> index_;  // key hash -> position in entries_
};

}  // namespace lumaro::store
