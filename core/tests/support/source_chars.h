#pragma once
// Every character of the Basic Multilingual Plane (surrogates left out),
// with whether generated source must hold it as an escape: the C0 controls,
// DEL, the C1 controls, the invisible format characters U+00AD,
// U+200B-U+200D, U+2060 and U+FEFF, the bidirectional marks, embeddings,
// overrides and isolates, U+2028 and U+2029.  The expected set is written
// out here, apart from the code under test.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "quillmere/core/utf8.h"

namespace quillmere::testing {

struct SourceChar {
  std::uint32_t code = 0;
  std::string raw;       // its UTF-8 encoding
  std::string u_escape;  // \u and four lower-case hex digits
  bool escaped = false;  // whether source must not hold it raw
};

inline std::vector<SourceChar> bmp_source_chars() {
  std::set<char32_t> escaped = {0x007F, 0x00AD, 0x061C, 0x200B, 0x200C, 0x200D, 0x200E,
                                0x200F, 0x2028, 0x2029, 0x2060, 0xFEFF};
  for (char32_t c = 0x00; c <= 0x1F; ++c) escaped.insert(c);
  for (char32_t c = 0x80; c <= 0x9F; ++c) escaped.insert(c);
  for (char32_t c = 0x202A; c <= 0x202E; ++c) escaped.insert(c);
  for (char32_t c = 0x2066; c <= 0x2069; ++c) escaped.insert(c);
  std::vector<SourceChar> out;
  for (char32_t c = 0; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    SourceChar& ch = out.emplace_back();
    ch.code = static_cast<std::uint32_t>(c);
    utf8::append(ch.raw, c);
    ch.u_escape = fmt::format("\\u{:04x}", ch.code);
    ch.escaped = escaped.contains(c);
  }
  return out;
}

}  // namespace quillmere::testing
