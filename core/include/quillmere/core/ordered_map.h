#pragma once
// OrderedMap<V>: unique text keys, iterated in insertion order, looked up by
// key.  Small maps are scanned; larger ones keep a hash index for lookups
// (the index is never iterated, so order never depends on hashing).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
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
    if (!slots_.empty()) {
      const std::uint64_t hash = hash_of(key);
      const auto tag = static_cast<std::uint32_t>(hash >> 32);
      const std::size_t mask = slots_.size() - 1;
      for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = slots_[i];
        if (slot == 0) return npos;
        const std::size_t at = static_cast<std::uint32_t>(slot) - std::size_t{1};
        if (static_cast<std::uint32_t>(slot >> 32) == tag && entries_[at].first == key) return at;
      }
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
    slots_.clear();
  }
  void reserve(std::size_t n) { entries_.reserve(n); }

  friend bool operator==(const OrderedMap& a, const OrderedMap& b) { return a.entries_ == b.entries_; }

 private:
  static constexpr std::size_t kIndexFrom = 16;

  V& append(std::string key, V value) {
    entries_.emplace_back(std::move(key), std::move(value));
    if (!slots_.empty()) {
      // At most half the slots are taken, so probe runs stay short.
      if (entries_.size() * 2 > slots_.size()) {
        rebuild_index();
      } else {
        place(entries_.size() - 1);
      }
    } else if (entries_.size() > kIndexFrom) {
      rebuild_index();
    }
    return entries_.back().second;
  }
  void rebuild_index() {
    slots_.clear();
    if (entries_.size() <= kIndexFrom) return;
    std::size_t size = 64;
    while (size < entries_.size() * 4) size *= 2;
    slots_.assign(size, 0);
    for (std::size_t i = 0; i < entries_.size(); ++i) place(i);
  }
  // Enters position `at` (below 2^32 - 1) in the index.
  void place(std::size_t at) {
    const std::uint64_t hash = hash_of(entries_[at].first);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = (hash & 0xFFFFFFFF00000000u) | (static_cast<std::uint64_t>(at) + 1);
  }
  // A fast 64-bit hash of the key, eight bytes at a time, with a final mix
  // so that both the low bits (the slot) and the high bits (the tag) depend
  // on every byte.
  static std::uint64_t hash_of(std::string_view key) noexcept {
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15u;
    std::uint64_t h = key.size() * kMul;
    const char* p = key.data();
    std::size_t n = key.size();
    for (; n >= 8; p += 8, n -= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      h = (h ^ word) * kMul;
      h ^= h >> 29;
    }
    if (n > 0) {
      std::uint64_t word = 0;
      std::memcpy(&word, p, n);
      h = (h ^ word) * kMul;
    }
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93u;
    h ^= h >> 32;
    return h;
  }

  std::vector<value_type> entries_;
  // The index: per slot, 0 when empty, else the key's hash in the high 32
  // bits and its position + 1 in the low 32 bits.
  std::vector<std::uint64_t> slots_;
};

}  // namespace quillmere
