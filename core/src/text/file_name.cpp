/*
 * Shortens a file stem that exceeds max_bytes to whole UTF-8 characters, then appends the
 * separator and the first eight hex digits of the full stem's SHA-256.
 */
#include "quillmere/core/file_name.h"

#include "quillmere/core/sha256.h"
#include "quillmere/core/utf8.h"

namespace quillmere {

std::string bounded_file_stem(std::string_view stem, char separator, std::size_t max_bytes) {
  if (stem.size() <= max_bytes) return std::string(stem);
  constexpr std::size_t kSuffix = 9;  // the separator and eight hex digits
  const std::size_t room = max_bytes > kSuffix ? max_bytes - kSuffix : 0;
  std::size_t end = 0;
  while (end < stem.size()) {
    std::size_t next = end;
    utf8::next(stem, next);
    // With max_bytes 20, room is 11: ten ASCII bytes followed by a two-byte character stop at 10,
    // because that character would end at byte 12.
    if (next > room) break;
    end = next;
  }
  std::string out(stem.substr(0, end));
  while (!out.empty() && (out.back() == '-' || out.back() == '_' || out.back() == '.')) out.pop_back();
  out += separator;
  out += sha256_hex(stem).substr(0, 8);
  return out;
}

}  // namespace quillmere
