#pragma once
#include <string>
#include <vector>

namespace quillmere {

// The result of writing one target, and of a whole run.  Paths are relative
// to the output directory with "/" separators; each path list is sorted by
// bytes.
struct Outcome {
  std::vector<std::string> written;
  std::vector<std::string> deleted;
  std::vector<std::string> blocked;
  std::vector<std::string> unchanged;
  std::vector<std::string> warnings;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

}  // namespace quillmere
