/*
 * Computes a keyed 64-bit hash of byte streams, using one random key per process. KeyedHasher
 * mixes the key into four state words and feeds input in little-endian eight-byte blocks, applying
 * one mixing round per block. finish folds in the remaining bytes and the length, then runs three
 * more rounds. keyed_hash hashes a single string in one call.
 */
#include "yaml/keyed_hash.h"

#include <array>
#include <bit>
#include <chrono>
#include <random>

namespace quillmere::yaml {
namespace {

struct Key {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};

Key make_key() {
  Key key;
  try {
    // random_device may throw when no entropy source exists. Each key word joins two draws.
    std::random_device device;
    key.k0 = (std::uint64_t{device()} << 32) ^ device();
    key.k1 = (std::uint64_t{device()} << 32) ^ device();
  } catch (...) {
    // No entropy source: the clock and an address still differ from run to
    // run, which is all a fallback can offer.
    const auto now = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    key.k0 = now * 0x9E3779B97F4A7C15ULL;
    key.k1 = reinterpret_cast<std::uintptr_t>(&key) ^ (now >> 7);
  }
  return key;
}

const Key& process_key() {
  // The key is made once, on first use, and shared by every hasher, so equal bytes hash equally
  // within one run.
  static const Key key = make_key();
  return key;
}

inline void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
  v0 += v1;
  v1 = std::rotl(v1, 13);
  v1 ^= v0;
  v0 = std::rotl(v0, 32);
  v2 += v3;
  v3 = std::rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = std::rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = std::rotl(v1, 17);
  v1 ^= v2;
  v2 = std::rotl(v2, 32);
}

}  // namespace

KeyedHasher::KeyedHasher() {
  const Key& key = process_key();
  v0_ = key.k0 ^ 0x736F6D6570736575ULL;
  v1_ = key.k1 ^ 0x646F72616E646F6DULL;
  v2_ = key.k0 ^ 0x6C7967656E657261ULL;
  v3_ = key.k1 ^ 0x7465646279746573ULL;
}

void KeyedHasher::compress(std::uint64_t block) {
  v3_ ^= block;
  sip_round(v0_, v1_, v2_, v3_);
  v0_ ^= block;
}

void KeyedHasher::add_bytes(std::string_view bytes) {
  total_ += bytes.size();
  std::size_t i = 0;
  // First completes a block left partial by an earlier call, so input split across calls hashes
  // the same as in one call. For example, 5 pending bytes plus 3 new ones are compressed here.
  while (pending_count_ != 0 && i < bytes.size()) {
    pending_ |= std::uint64_t{static_cast<unsigned char>(bytes[i++])} << (8 * pending_count_);
    if (++pending_count_ == 8) {
      compress(pending_);
      pending_ = 0;
      pending_count_ = 0;
    }
  }
  // Builds each block little-endian, whatever the host byte order.
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t block = 0;
    for (std::size_t b = 0; b < 8; ++b)
      block |= std::uint64_t{static_cast<unsigned char>(bytes[i + b])} << (8 * b);
    compress(block);
  }
  for (; i < bytes.size(); ++i)
    pending_ |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * pending_count_++);
}

void KeyedHasher::add_u64(std::uint64_t value) {
  std::array<char, 8> bytes;
  for (std::size_t b = 0; b < 8; ++b) bytes[b] = static_cast<char>((value >> (8 * b)) & 0xFF);
  add_bytes(std::string_view(bytes.data(), bytes.size()));
}

std::uint64_t KeyedHasher::finish() const {
  // Works on copies, so finish leaves the hasher unchanged.
  std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
  // Only the low byte of total survives the shift, and the at most seven pending bytes fill the
  // lower bits. For 11 bytes, the top byte is 11 over three pending bytes.
  const std::uint64_t last = (total_ << 56) | pending_;
  v3 ^= last;
  sip_round(v0, v1, v2, v3);
  v0 ^= last;
  v2 ^= 0xFF;
  for (int r = 0; r < 3; ++r) sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

std::uint64_t keyed_hash(std::string_view s) {
  KeyedHasher h;
  h.add_bytes(s);
  return h.finish();
}

}  // namespace quillmere::yaml
