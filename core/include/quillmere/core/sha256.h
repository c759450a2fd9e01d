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

}  // namespace quillmere
