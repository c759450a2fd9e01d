#pragma once
// Every character of the Basic Multilingual Plane past ASCII (surrogates
// left out), with the text a writer of generated source must give for it:
// its escape for the characters that make source read differently from
// what it holds, the character itself for every other.  The expected set
// is written out here, apart from the code under test.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "quillmere/core/utf8.h"

namespace quillmere::testing {

struct SourceChar {
  std::uint32_t code = 0;
  std::string raw;    // its UTF-8 encoding
  std::string shown;  // as generated source must show it
  bool escaped = false;
};

inline std::vector<SourceChar> non_ascii_source_chars() {
  std::set<char32_t> escaped = {0x0085, 0x061C, 0x200E, 0x200F, 0x2028, 0x2029};
  for (char32_t c = 0x202A; c <= 0x202E; ++c) escaped.insert(c);
  for (char32_t c = 0x2066; c <= 0x2069; ++c) escaped.insert(c);
  std::vector<SourceChar> out;
  for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    SourceChar& ch = out.emplace_back();
    ch.code = static_cast<std::uint32_t>(c);
    utf8::append(ch.raw, c);
    ch.escaped = escaped.contains(c);
    ch.shown = ch.escaped ? fmt::format("\\u{:04x}", ch.code) : ch.raw;
  }
  return out;
}

}  // namespace quillmere::testing
