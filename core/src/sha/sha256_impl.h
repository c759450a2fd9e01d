#pragma once
// The block level of SHA-256: the state, the compression, and the two
// block functions behind it, exposed so tests can drive each one directly
// and compare them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "quillmere/core/sha256.h"

namespace quillmere {

using Sha256State = std::array<std::uint32_t, 8>;

// The initial hash value H0..H7.
Sha256State sha256_initial_state();
// Compresses `count` whole 64-byte blocks into `state`, block after block.
// Uses the processor's SHA extensions when present; same result either way.
void sha256_compress(Sha256State& state, const std::uint8_t* blocks, std::size_t count);

}  // namespace quillmere

namespace quillmere::sha256_detail {

using CompressFn = void (*)(Sha256State&, const std::uint8_t*, std::size_t);

// The 64 rounds on 32-bit words; always available.
void compress_portable(Sha256State& state, const std::uint8_t* blocks, std::size_t count);

// Whether this build contains the x86 SHA-extension block function.
bool extensions_built();
// Whether the processor supports it (SHA, SSE2, SSSE3, SSE4.1); asked once
// per process, the answer is kept.
bool extensions_supported();
// The SHA-extension block function.  Only call it when both of the above
// are true.
void compress_extensions(Sha256State& state, const std::uint8_t* blocks, std::size_t count);

// The digest of a message whose whole blocks `state` already holds: pads
// the last `rest` (< 64) bytes at `tail`, of `length` bytes in all.
std::array<std::uint8_t, 32> finish(Sha256State state, const std::uint8_t* tail, std::size_t rest,
                                    std::uint64_t length, CompressFn compress);
// The digest computed with a given block function (padding as usual).
std::array<std::uint8_t, 32> digest_with(std::string_view bytes, CompressFn compress);

}  // namespace quillmere::sha256_detail
