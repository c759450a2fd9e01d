#pragma once
// One file an emitter produced, before anything touches the disk.
#include <string>

namespace quillmere {

struct GeneratedFile {
  // Relative to the target's output directory, components separated by "/".
  std::string path;
  // The whole text, UTF-8; empty for marker files.
  std::string contents;
  friend bool operator==(const GeneratedFile&, const GeneratedFile&) = default;
};

}  // namespace quillmere
