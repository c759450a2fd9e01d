#include "quillmere/core/utf8.h"

#include <cstdint>
#include <cstring>

namespace quillmere::utf8 {
namespace {

// Length of a sequence by its lead byte (0 for a byte that cannot lead),
// and the range allowed for the second byte, which rules out overlong
// forms, surrogates and values past U+10FFFF.
struct Lead {
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;
};

Lead lead(unsigned char b0) {
  Lead l;
  // C0 and C1 can only lead overlong two-byte forms, and F5 and above would lead values past
  // U+10FFFF, so they keep len 0.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    l.len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    l.len = 3;
    // E0 9F BF would spell U+07FF, which fits in two bytes, and ED A0 80 would spell the surrogate
    // U+D800.
    if (b0 == 0xE0) l.lo = 0xA0;
    if (b0 == 0xED) l.hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    l.len = 4;
    if (b0 == 0xF0) l.lo = 0x90;
    if (b0 == 0xF4) l.hi = 0x8F;
  }
  return l;
}

// How many bytes from s[i] form the longest valid start of the sequence
// that s[i] leads (at least 1).
std::size_t valid_prefix(std::string_view s, std::size_t i, const Lead& l) {
  std::size_t k = 1;
  // Stopping at the end of s means a truncated sequence yields k below l.len.
  while (k < l.len && i + k < s.size()) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    const bool ok = k == 1 ? (b >= l.lo && b <= l.hi) : (b & 0xC0) == 0x80;
    if (!ok) break;
    ++k;
  }
  return k;
}

}  // namespace

std::size_t sequence_length(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return 1;
  const Lead l = lead(b0);
  if (l.len == 0) return 0;
  return valid_prefix(s, i, l) == l.len ? l.len : 0;
}

char32_t next(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  const std::size_t len = sequence_length(s, i);
  if (len == 0) {
    ++i;
    return kReplacement;
  }
  // The mask keeps the lead's payload bits. For C3 A9: (0x03 << 6) | 0x29 = 0xE9.
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return cp;
}

void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::size_t first_invalid(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    // ASCII runs dominate spec files; skip them eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      // Any byte with its high bit set ends the word skip. memcpy reads the eight bytes whatever
      // their alignment.
      if (w & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= n) break;
    const std::size_t len = sequence_length(s, i);
    // Returns the offset of the byte that leads the first invalid sequence.
    if (len == 0) return i;
    i += len;
  }
  return std::string_view::npos;
}

bool valid(std::string_view s) { return first_invalid(s) == std::string_view::npos; }

std::string lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
      out += static_cast<char>(b0);
      ++i;
      continue;
    }
    const Lead l = lead(b0);
    if (l.len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    // For E2 82 followed by 'A', k is 2: both bytes become one U+FFFD, and 'A' is copied next.
    const std::size_t k = valid_prefix(s, i, l);
    if (k == l.len) {
      out.append(s.substr(i, k));
    } else {
      out += "\xEF\xBF\xBD";
    }
    i += k;
  }
  return out;
}

bool needs_escape_in_source(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x00AD || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || c == 0x2060 || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

constexpr char kEscapeHex[] = "0123456789abcdef";

void append_u_escape(std::string& out, char32_t c) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kEscapeHex[(c >> shift) & 0xF];
}

bool is_ascii_control(char32_t c) { return c < 0x20 || c == 0x7F; }

void append_x_escape(std::string& out, unsigned char c) {
  out += "\\x";
  out += kEscapeHex[c >> 4];
  out += kEscapeHex[c & 0xF];
}

// Returns the byte length to replace, or 0 when nothing is to be escaped. c is written only on a
// nonzero return.
std::size_t escape_in_source_at(std::string_view s, std::size_t i, char32_t& c) {
  // Every such character past ASCII is encoded after one of these lead
  // bytes.
  const auto b0 = static_cast<unsigned char>(s[i]);
  // C2 leads U+0080 to U+00BF, D8 leads U+0600 to U+063F, E2 leads U+2000 to U+2FFF, and EF leads
  // U+F000 to U+FFFF.
  if (b0 != 0xC2 && b0 != 0xD8 && b0 != 0xE2 && b0 != 0xEF) return 0;
  const std::size_t len = sequence_length(s, i);
  if (len == 0) return 0;
  std::size_t at = i;
  const char32_t decoded = next(s, at);
  if (!needs_escape_in_source(decoded)) return 0;
  c = decoded;
  return len;
}

}  // namespace quillmere::utf8
