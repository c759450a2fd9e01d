#pragma once
// Scratch directories and file helpers for the configuration tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "quillmere/testing/golden.h"
#include "support/scratch_dir.h"

namespace quillmere::testing {

namespace fs = std::filesystem;

// A scratch directory holding a `.git` entry, so that upward discovery
// never leaves it.
class ScratchDir : public test_support::ScratchDir {
 public:
  ScratchDir() : test_support::ScratchDir("quillmere-config") { fs::create_directory(path() / ".git"); }
};

using test_support::InDir;

inline void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The golden file `name` under the configuration tests' data directory.
inline fs::path config_golden(std::string_view name) { return fs::path(QUILLMERE_TEST_DATA) / "config" / name; }

}  // namespace quillmere::testing
