/*
 * Checks SHA-256 hashing against known digests through every block function the machine can run,
 * and through the public helpers. It also checks that all block functions agree on every length up
 * to 300 bytes at shifted start offsets, that compressing zero blocks changes nothing, and that
 * the extension probe is stable. Sha256Hasher must give the digest of the concatenated input
 * however the input is split, and a digest taken part-way must not disturb later updates. to_hex
 * must give two lowercase digits per byte.
 */
#include "quillmere/core/sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "sha/sha256_impl.h"

namespace quillmere {
namespace {

using sha256_detail::CompressFn;

// Every block function this machine can run, with a label for messages.
std::vector<std::pair<const char*, CompressFn>> block_functions() {
  // The public sha256_compress is checked next to the portable function. The extension path is
  // added only when it is both compiled in and reported supported, so the list holds only
  // functions this machine can run.
  std::vector<std::pair<const char*, CompressFn>> fns{
      {"portable", &sha256_detail::compress_portable}, {"dispatch", &sha256_compress}};
  if (sha256_detail::extensions_built() && sha256_detail::extensions_supported())
    fns.emplace_back("extensions", &sha256_detail::compress_extensions);
  return fns;
}

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

TEST(Sha256, KnownVectors) {
  struct Case {
    std::string input;
    const char* hex;
  };
  // The lengths straddle the padding edges. 55 bytes plus the 0x80 marker and the 8-byte length
  // fill exactly one 64-byte block, while 56 bytes needs a second block. Lengths 63, 64 and 65 sit
  // around the block edge itself.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",  // 56 bytes
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {repeat('a', 55), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {repeat('a', 56), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {repeat('a', 63), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {repeat('a', 64), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {repeat('a', 65), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {repeat('a', 1000000), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& [label, fn] : block_functions()) {
    for (const auto& c : cases) {
      EXPECT_EQ(to_hex(sha256_detail::digest_with(c.input, fn)), c.hex)
          << label << ", length " << c.input.size();
    }
  }
  // The one-call hex helper must agree with the per-function results for the same inputs.
  for (const auto& c : cases) EXPECT_EQ(sha256_hex(c.input), c.hex);
}

TEST(Sha256, PathsAgreeOnEveryLengthAndAlignment) {
  std::string data;
  // The buffer holds a byte pattern with no short repeats. Its extra 8 bytes leave room for offset
  // 3 plus 300 bytes, and for the 4101-byte slice at offset 1.
  for (int i = 0; i < 4096 + 8; ++i) data += static_cast<char>((i * 131 + 7) & 0xFF);
  const auto fns = block_functions();
  for (std::size_t offset : {0u, 1u, 3u}) {  // unaligned input too
    for (std::size_t len = 0; len <= 300; ++len) {
      const std::string_view in(data.data() + offset, len);
      // The portable function serves as the reference that every other path must match exactly.
      const auto expected = sha256_detail::digest_with(in, &sha256_detail::compress_portable);
      for (const auto& [label, fn] : fns)
        ASSERT_EQ(sha256_detail::digest_with(in, fn), expected) << label << " length " << len;
    }
  }
  // 4101 bytes is 64 full blocks plus 5 bytes, starting one byte in, so long runs of blocks are
  // compared as well.
  const std::string_view big(data.data() + 1, 4096 + 5);
  for (const auto& [label, fn] : fns)
    EXPECT_EQ(sha256_detail::digest_with(big, fn),
              sha256_detail::digest_with(big, &sha256_detail::compress_portable))
        << label;
}

// A count of zero with a null pointer must return without reading anything or altering the state.
TEST(Sha256, CompressZeroBlocksLeavesState) {
  Sha256State state = sha256_initial_state();
  sha256_compress(state, nullptr, 0);
  EXPECT_EQ(state, sha256_initial_state());
}

TEST(Sha256, ExtensionProbeIsStable) {
  const bool first = sha256_detail::extensions_supported();
  EXPECT_EQ(sha256_detail::extensions_supported(), first);
  // Skipping makes the test report show when the extension path was never exercised.
  if (!first) GTEST_SKIP() << "processor has no SHA extensions; only the portable path ran";
}

// Pieces of every size around the block boundaries, the input cut at every
// point, and a digest taken part-way that must not disturb what follows.
TEST(Sha256Hasher, PiecesGiveTheDigestOfTheWhole) {
  std::string data;
  for (int i = 0; i < 700; ++i) data += static_cast<char>((i * 197 + 11) & 0xFF);
  for (std::size_t len = 0; len <= 200; ++len) {
    const std::string_view whole(data.data(), len);
    const auto expected = sha256_digest(whole);
    // Cut points run from 0 to len, so an empty first piece and an empty last piece are both
    // covered.
    for (std::size_t cut = 0; cut <= len; ++cut) {
      Sha256Hasher hasher;
      hasher.update(whole.substr(0, cut));
      hasher.update(whole.substr(cut));
      ASSERT_EQ(hasher.digest(), expected) << "length " << len << " cut at " << cut;
    }
  }
  const std::string_view whole(data);
  // The piece sizes sit around the 55/56 padding edge and the 64-byte block edge. After each
  // update, digest() must equal the digest of the prefix read so far, so taking a digest must
  // leave the running state usable. std::min clamps the final short piece.
  for (const std::size_t piece : {1u, 7u, 55u, 56u, 63u, 64u, 65u, 128u, 129u}) {
    Sha256Hasher hasher;
    for (std::size_t at = 0; at < whole.size(); at += piece) {
      hasher.update(whole.substr(at, piece));
      ASSERT_EQ(hasher.digest(), sha256_digest(whole.substr(0, std::min(at + piece, whole.size()))))
          << "pieces of " << piece << ", after " << at + piece;
    }
    EXPECT_EQ(hasher.hex(), sha256_hex(whole)) << "pieces of " << piece;
  }
  Sha256Hasher empty;
  empty.update("");
  EXPECT_EQ(empty.hex(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(ToHex, Table) {
  EXPECT_EQ(to_hex(std::string_view()), "");
  EXPECT_EQ(to_hex(std::string_view("\x00\xff\x0a", 3)), "00ff0a");
  const std::array<std::uint8_t, 4> bytes{0x01, 0x23, 0xab, 0xcd};
  EXPECT_EQ(to_hex(bytes), "0123abcd");
  // A 32-byte digest must become exactly 64 lowercase hex characters.
  const auto hex = to_hex(sha256_digest(""));
  EXPECT_EQ(hex.size(), 64u);
  EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace
}  // namespace quillmere
