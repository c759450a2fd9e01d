#pragma once
// A map from addresses to small values (model nodes looked up again and
// again during one emission).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillmere::ts {

// A map from addresses to small values, open-addressed in one array: a
// lookup reads one slot or a few neighbours.  Values may move when the map
// grows, so callers copy what they need before adding more.
template <class V>
class AddressMap {
 public:
  // The value for `key`, value-initialised (and `inserted`) when new.
  V& get(const void* key, bool& inserted) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    Slot& slot = slots_[find(key)];
    inserted = slot.key == nullptr;
    if (inserted) {
      slot.key = key;
      ++size_;
    }
    return slot.value;
  }

 private:
  struct Slot {
    const void* key = nullptr;
    V value{};
  };

  std::size_t find(const void* key) const {
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(key);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(h) & mask;
    while (slots_[i].key != nullptr && slots_[i].key != key) i = (i + 1) & mask;
    return i;
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    for (const Slot& slot : old)
      if (slot.key != nullptr) slots_[find(slot.key)] = slot;
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace quillmere::ts
