#pragma once
// Golden-file comparison for every library's tests.  Setting
// QUILLMERE_UPDATE_GOLDEN=1 rewrites the goldens instead of comparing, for a
// change whose new output is intended.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmere::testing {

// Whether QUILLMERE_UPDATE_GOLDEN=1 is set.
bool update_goldens();

// Compares `actual` with the file at `golden` (a missing golden fails), or
// rewrites the file when updating.  Reports through GoogleTest.
void expect_golden(const std::filesystem::path& golden, std::string_view actual);

// One file of a generated tree: a relative "/"-separated path and its text.
using TreeFile = std::pair<std::string, std::string>;

// Compares a generated tree with a directory holding one expected file per
// generated file: a differing, missing or extra file fails.  When updating,
// the directory is replaced by the tree.
void expect_golden_tree(const std::filesystem::path& golden_dir,
                        const std::vector<TreeFile>& actual);

// The whole content of a file ("" when it cannot be read).
std::string read_text_file(const std::filesystem::path& path);

}  // namespace quillmere::testing
