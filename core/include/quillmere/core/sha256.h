#pragma once
// SHA-256 (FIPS 180-4) and lower-case hex text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere {

// The 32-byte digest of `bytes`.
std::array<std::uint8_t, 32> sha256_digest(std::string_view bytes);
// Two lower-case hex digits per byte, high nibble first.
std::string to_hex(const std::uint8_t* bytes, std::size_t size);
std::string to_hex(std::string_view bytes);
template <std::size_t N>
std::string to_hex(const std::array<std::uint8_t, N>& bytes) {
  return to_hex(bytes.data(), N);
}
// to_hex(sha256_digest(bytes)).
std::string sha256_hex(std::string_view bytes);

// SHA-256 of bytes that arrive in pieces, such as a file read through a
// fixed buffer: the digest of everything given to update(), in order, equals
// sha256_digest of the same bytes in one piece.
class Sha256Hasher {
 public:
  Sha256Hasher();
  void update(std::string_view bytes);
  // The digest of the bytes so far; more may be added afterwards.
  std::array<std::uint8_t, 32> digest() const;
  std::string hex() const { return to_hex(digest()); }

 private:
  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> block_{};  // the bytes of an unfinished block
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;  // bytes in all
};

}  // namespace quillmere
