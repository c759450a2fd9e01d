#pragma once
// A hash keyed with a secret chosen afresh in every process (SipHash-1-3),
// for the sets and indexes that hold a document's mapping keys: a document
// cannot choose keys that all fall together and so turn a linear check into
// a quadratic one.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillmere::yaml {

class KeyedHasher {
 public:
  KeyedHasher();

  void add_bytes(std::string_view bytes);
  void add_u64(std::uint64_t value);
  // A length-prefixed string, so that consecutive strings cannot run into
  // each other.
  void add_string(std::string_view s) {
    add_u64(s.size());
    add_bytes(s);
  }
  std::uint64_t finish() const;

 private:
  void compress(std::uint64_t block);

  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t pending_ = 0;       // bytes not yet compressed, little-endian
  std::size_t pending_count_ = 0;   // how many of them (0 to 7)
  std::uint64_t total_ = 0;         // bytes added in all
};

// The keyed hash of one string.
std::uint64_t keyed_hash(std::string_view s);

struct KeyedStringHash {
  std::size_t operator()(std::string_view s) const noexcept {
    return static_cast<std::size_t>(keyed_hash(s));
  }
};

}  // namespace quillmere::yaml
