/*
 * Computes SHA-256 digests, either in one call or incrementally through Sha256Hasher. Both paths
 * feed whole 64-byte blocks to sha256_compress and hand the last partial block to finish, which
 * pads it and appends the bit length. On each call, sha256_compress picks either the portable
 * 32-bit round function or one built on the x86 SHA instructions. That choice uses a processor
 * probe whose answer is cached in g_extensions.
 */
#include "quillmere/core/sha256.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "sha/sha256_impl.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
// Set only for x86 targets on GCC-compatible compilers, which provide cpuid.h and the target
// attribute used below.
#define QUILLMERE_SHA_X86 1
#include <cpuid.h>
#include <immintrin.h>
#else
#define QUILLMERE_SHA_X86 0
#endif

namespace quillmere {

namespace {

constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Rotates right. Callers pass n between 2 and 25, never 0, which would shift by 32.
constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Reads four bytes as a big-endian word, so bytes 01 02 03 04 give 0x01020304.
std::uint32_t load_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// Processor-support flag: 0 not yet probed, 1 absent, 2 present.  Probing
// twice can only store the same answer, so relaxed ordering is enough.
std::atomic<std::uint8_t> g_extensions{0};

bool probe_extensions() {
#if QUILLMERE_SHA_X86
  unsigned a = 0, b = 0, c = 0, d = 0;
  // Leaf 1 gives SSE2 (EDX bit 26) and SSSE3 and SSE4.1 (ECX bits 9 and 19); leaf 7 gives SHA (EBX
  // bit 29). Any failed query counts as no support.
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool sse2 = (d >> 26) & 1;
  const bool ssse3 = (c >> 9) & 1;
  const bool sse41 = (c >> 19) & 1;
  // __get_cpuid_count fails when leaf 7 is beyond the processor's maximum.
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  const bool sha = (b >> 29) & 1;
  return sha && sse2 && ssse3 && sse41;
#else
  return false;
#endif
}

#if QUILLMERE_SHA_X86
// Compiled for the SHA and SSE4.1 instructions whatever the build's baseline, so it may run only
// after extensions_supported has confirmed them.
__attribute__((target("sha,sse4.1"))) void compress_sha_ni(Sha256State& st,
                                                          const std::uint8_t* data,
                                                          std::size_t count) {
  // A byte shuffle that reverses the four bytes of each 32-bit lane, so loaded message words read
  // big-endian, as with load_be32.
  const __m128i byteswap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);

  // The rounds instruction wants the state as ABEF and CDGH.
  __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&st[0]));     // DCBA
  __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&st[4]));  // HGFE
  tmp = _mm_shuffle_epi32(tmp, 0xB1);                                          // CDAB
  state1 = _mm_shuffle_epi32(state1, 0x1B);                                    // EFGH
  __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);                            // ABEF
  state1 = _mm_blend_epi16(state1, tmp, 0xF0);                                 // CDGH

  for (; count > 0; --count, data += 64) {
    const __m128i abef_save = state0;
    const __m128i cdgh_save = state1;

    // msg[i % 4] holds message words 4i..4i+3 when group i of four rounds
    // runs; groups 0-3 read the block, later ones are scheduled ahead.
    __m128i msg[4];
    for (int i = 0; i < 4; ++i)
      msg[i] = _mm_shuffle_epi8(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byteswap);

#pragma GCC unroll 16
    // Group g runs rounds 4g..4g+3. Each sha256rnds2 does two rounds with the low two words of
    // `words`, and the shuffle moves the high two words down for the next pair.
    for (int g = 0; g < 16; ++g) {
      const __m128i cur = msg[g % 4];
      __m128i words = _mm_add_epi32(
          cur, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRound[4 * g])));
      state1 = _mm_sha256rnds2_epu32(state1, state0, words);
      words = _mm_shuffle_epi32(words, 0x0E);
      state0 = _mm_sha256rnds2_epu32(state0, state1, words);
      // Finish the words of group g + 1 (its sigma0 part was added by
      // sha256msg1 three groups earlier), then start those of group g + 3.
      if (g >= 3 && g <= 14) {
        __m128i& next = msg[(g + 1) % 4];
        // msg[(g + 3) % 4] still holds group g - 1 here, so this alignr yields words 4g-3..4g, the
        // w[t-7] terms of group g + 1. It must run before the sha256msg1 below overwrites that
        // slot.
        next = _mm_add_epi32(next, _mm_alignr_epi8(cur, msg[(g + 3) % 4], 4));
        next = _mm_sha256msg2_epu32(next, cur);
      }
      // Group g - 1 is used up, so its slot becomes the partial words of group g + 3, built from
      // groups g - 1 and g. g 1..12 starts groups 4..15, the same groups that g 3..14 finishes
      // above, so nothing past the 64th round is scheduled.
      if (g >= 1 && g <= 12) {
        __m128i& prev = msg[(g + 3) % 4];
        prev = _mm_sha256msg1_epu32(prev, cur);
      }
    }

    // Adds the block's starting state back in, as compress_portable does at the end of each block.
    state0 = _mm_add_epi32(state0, abef_save);
    state1 = _mm_add_epi32(state1, cdgh_save);
  }

  // Back from ABEF/CDGH to A..H.
  tmp = _mm_shuffle_epi32(state0, 0x1B);        // FEBA
  state1 = _mm_shuffle_epi32(state1, 0xB1);     // DCHG
  state0 = _mm_blend_epi16(tmp, state1, 0xF0);  // DCBA
  state1 = _mm_alignr_epi8(state1, tmp, 8);     // HGFE
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&st[0]), state0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&st[4]), state1);
}
#endif

}  // namespace

namespace sha256_detail {

// Expands the 16 big-endian words of each block into 64 schedule words, runs the 64 rounds on a
// copy of the state, then adds the result into `state`. All arithmetic wraps modulo 2^32 through
// unsigned overflow.
void compress_portable(Sha256State& state, const std::uint8_t* blocks, std::size_t count) {
  std::uint32_t w[64];
  for (; count > 0; --count, blocks += 64) {
    for (int t = 0; t < 16; ++t) w[t] = load_be32(blocks + 4 * t);
    for (int t = 16; t < 64; ++t) {
      const std::uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
      const std::uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
      w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
      const std::uint32_t big_s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
      const std::uint32_t ch = (e & f) ^ (~e & g);
      const std::uint32_t t1 = h + big_s1 + ch + kRound[t] + w[t];
      const std::uint32_t big_s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
      const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
      const std::uint32_t t2 = big_s0 + maj;
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

bool extensions_built() { return QUILLMERE_SHA_X86 != 0; }

bool extensions_supported() {
  std::uint8_t flag = g_extensions.load(std::memory_order_relaxed);
  if (flag == 0) {
    flag = probe_extensions() ? 2 : 1;
    g_extensions.store(flag, std::memory_order_relaxed);
  }
  return flag == 2;
}

// In builds without the x86 function this falls back to the portable one, so a caller still gets
// the correct state.
void compress_extensions(Sha256State& state, const std::uint8_t* blocks, std::size_t count) {
#if QUILLMERE_SHA_X86
  compress_sha_ni(state, blocks, count);
#else
  compress_portable(state, blocks, count);
#endif
}

// Works on a copy of `state`, so Sha256Hasher::digest can finish without ending the stream.
std::array<std::uint8_t, 32> finish(Sha256State state, const std::uint8_t* tail, std::size_t rest,
                                    std::uint64_t length, CompressFn compress) {
  std::uint8_t block[64] = {};
  if (rest > 0) std::memcpy(block, tail, rest);
  // Padding begins with a single 1 bit right after the message; `rest` is below 64, so this byte
  // always fits.
  block[rest] = 0x80;
  // The 8-byte length needs bytes 56..63. With 56 or more tail bytes the 0x80 leaves no room, so
  // this block is compressed and the length goes into a fresh zeroed block. A tail of 55 bytes
  // needs one block; a tail of 56 needs two.
  if (rest >= 56) {
    compress(state, block, 1);
    std::memset(block, 0, sizeof block);
  }
  const std::uint64_t bits = length * 8;
  // The bit length goes big-endian into the last eight bytes: a 3-byte message gives 24, stored as
  // 0x18 in byte 63.
  for (int i = 0; i < 8; ++i) block[63 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
  compress(state, block, 1);

  std::array<std::uint8_t, 32> digest{};
  for (int i = 0; i < 8; ++i) {
    digest[4 * i] = static_cast<std::uint8_t>(state[i] >> 24);
    digest[4 * i + 1] = static_cast<std::uint8_t>(state[i] >> 16);
    digest[4 * i + 2] = static_cast<std::uint8_t>(state[i] >> 8);
    digest[4 * i + 3] = static_cast<std::uint8_t>(state[i]);
  }
  return digest;
}

std::array<std::uint8_t, 32> digest_with(std::string_view bytes, CompressFn compress) {
  Sha256State state = sha256_initial_state();
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // A 130-byte input has 2 whole blocks compressed in place and a 2-byte tail padded by finish. An
  // empty input gives a single padding block.
  const std::size_t whole = bytes.size() / 64;
  // Whole blocks straight from the input; only the tail is copied.
  if (whole > 0) compress(state, data, whole);
  return finish(state, data + whole * 64, bytes.size() % 64, bytes.size(), compress);
}

}  // namespace sha256_detail

Sha256State sha256_initial_state() {
  return {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
}

void sha256_compress(Sha256State& state, const std::uint8_t* blocks, std::size_t count) {
  // Nothing to do for zero blocks, which update passes when less than a block remains. Returning
  // here also skips probing the processor.
  if (count == 0) return;
  if (sha256_detail::extensions_supported()) {
    sha256_detail::compress_extensions(state, blocks, count);
  } else {
    sha256_detail::compress_portable(state, blocks, count);
  }
}

std::array<std::uint8_t, 32> sha256_digest(std::string_view bytes) {
  // Passes the dispatching block function, so every compression step uses the processor-dependent
  // choice.
  return sha256_detail::digest_with(bytes, &sha256_compress);
}

// Lower-case hex, high nibble first, two characters per byte: 0x0F becomes "0f".
std::string to_hex(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.resize(2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0xF];
  }
  return out;
}

std::string to_hex(std::string_view bytes) {
  return to_hex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string sha256_hex(std::string_view bytes) { return to_hex(sha256_digest(bytes)); }

Sha256Hasher::Sha256Hasher() : state_(sha256_initial_state()) {}

void Sha256Hasher::update(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t size = bytes.size();
  length_ += size;
  // First tops up a partly filled block. If the input still does not complete it, all of it is
  // buffered and nothing is compressed. With 60 bytes buffered and 10 new ones, 4 complete the
  // block, the block is compressed, and the other 6 are buffered.
  if (buffered_ > 0) {
    const std::size_t take = std::min(size, block_.size() - buffered_);
    std::memcpy(block_.data() + buffered_, data, take);
    buffered_ += take;
    data += take;
    size -= take;
    if (buffered_ < block_.size()) return;
    sha256_compress(state_, block_.data(), 1);
    buffered_ = 0;
  }
  // Whole blocks straight from the input, as sha256_digest does.
  const std::size_t whole = size / 64;
  sha256_compress(state_, data, whole);
  // Keeps the remainder at the start of block_, so buffered_ stays below 64 between calls.
  buffered_ = size % 64;
  if (buffered_ > 0) std::memcpy(block_.data(), data + whole * 64, buffered_);
}

// Leaves the hasher unchanged, so more update calls may follow and a later digest covers them as
// well.
std::array<std::uint8_t, 32> Sha256Hasher::digest() const {
  return sha256_detail::finish(state_, block_.data(), buffered_, length_, &sha256_compress);
}

}  // namespace quillmere
