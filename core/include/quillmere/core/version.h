#pragma once
// The program's version: shown by --version, recorded in manifests and in
// the banner of generated code.
#include <string_view>

namespace quillmere {

inline constexpr std::string_view kQuillmereVersion = "0.1.0-rc.6";

}  // namespace quillmere
