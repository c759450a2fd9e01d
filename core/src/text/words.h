#pragma once
// The word splitting behind every case conversion.
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// The words of an identifier: pieces cut at characters that are neither
// alphabetic nor numeric, each piece split at case changes.
std::vector<std::string> split_words(std::string_view text);

}  // namespace quillmere
