#pragma once
// OrderedMap<V>: unique text keys, iterated in insertion order, looked up by
// key.  Small maps are scanned; larger ones keep a hash index for lookups
// (the index is never iterated, so order never depends on hashing).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillmere {

template <class V>
class OrderedMap {
 public:
  using value_type = std::pair<std::string, V>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  OrderedMap() = default;
  // Iterators and entry() give access to values; keys must not be changed
  // through them (rebuild the map instead).

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  const value_type& front() const { return entries_.front(); }
  const value_type& back() const { return entries_.back(); }
  const value_type& entry(std::size_t i) const { return entries_[i]; }
  value_type& entry(std::size_t i) { return entries_[i]; }

  // Position of key, or npos.
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t index_of(std::string_view key) const {
    if (!index_.empty()) {
      auto it = index_.find(key);
      return it == index_.end() ? npos : it->second;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].first == key) return i;
    return npos;
  }
  bool contains(std::string_view key) const { return index_of(key) != npos; }
  const V* find(std::string_view key) const {
    auto i = index_of(key);
    return i == npos ? nullptr : &entries_[i].second;
  }
  V* find(std::string_view key) {
    auto i = index_of(key);
    return i == npos ? nullptr : &entries_[i].second;
  }

  // Sets key to value: replaces in place when present, else appends.
  V& insert_or_assign(std::string key, V value) {
    auto i = index_of(key);
    if (i != npos) {
      entries_[i].second = std::move(value);
      return entries_[i].second;
    }
    return append(std::move(key), std::move(value));
  }
  // Inserts when absent; returns the entry and whether it was inserted.
  std::pair<V*, bool> try_insert(std::string key, V value) {
    auto i = index_of(key);
    if (i != npos) return {&entries_[i].second, false};
    return {&append(std::move(key), std::move(value)), true};
  }
  // Removes key, keeping the relative order of the rest.
  bool erase(std::string_view key) {
    auto i = index_of(key);
    if (i == npos) return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    rebuild_index();
    return true;
  }
  void clear() {
    entries_.clear();
    index_.clear();
  }
  void reserve(std::size_t n) { entries_.reserve(n); }

  friend bool operator==(const OrderedMap& a, const OrderedMap& b) { return a.entries_ == b.entries_; }

 private:
  static constexpr std::size_t kIndexFrom = 16;

  V& append(std::string key, V value) {
    entries_.emplace_back(std::move(key), std::move(value));
    if (!index_.empty()) {
      index_.emplace(entries_.back().first, entries_.size() - 1);
    } else if (entries_.size() > kIndexFrom) {
      rebuild_index();
    }
    return entries_.back().second;
  }
  void rebuild_index() {
    index_.clear();
    if (entries_.size() <= kIndexFrom) return;
    index_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
  }

  std::vector<value_type> entries_;
  // Looked up by string_view without building a key string.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept {
      return std::hash<std::string_view>{}(key);
    }
  };
  std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> index_;
};

}  // namespace quillmere
