#pragma once
// File names made from names in a document: lifted schemas named after deep
// naming paths can be far longer than a file system allows a file name.
#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere {

// The longest stem a generated file may have, in bytes.
inline constexpr std::size_t kMaxFileStemBytes = 100;

// `stem` itself when it has at most `max_bytes` bytes; otherwise its longest
// prefix of whole code points that leaves room for `separator` and the
// first eight hex digits of the SHA-256 of the whole stem (without a
// trailing "-", "_" or "."), then the separator and those digits.  So long
// names stay distinct and the result is the same on every run.
std::string bounded_file_stem(std::string_view stem, char separator,
                              std::size_t max_bytes = kMaxFileStemBytes);

}  // namespace quillmere
