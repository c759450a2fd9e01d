/*
 * Implements golden-file checks for tests. In a normal run, generated text is compared with files
 * on disk, and each mismatch, missing golden or extra golden becomes a non-fatal GoogleTest
 * failure that carries the first differing line, the update hint and both texts. When the update
 * variable is exactly "1", the same entry points write the goldens instead of comparing.
 * expect_golden covers one file and expect_golden_tree covers a directory; both read through
 * read_text_file and write through write_text_file.
 */
#include "quillmere/testing/golden.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <system_error>

#include <gtest/gtest.h>

namespace quillmere::testing {
namespace fs = std::filesystem;

namespace {

// Appended to every failure message so the reader knows how to accept an intended change.
constexpr std::string_view kUpdateHint = "run the test with QUILLMERE_UPDATE_GOLDEN=1 to rewrite it if the change is intended";

void write_text_file(const fs::path& path, std::string_view text) {
  // Parent directories are created first, so a golden in a new subdirectory can be written; trunc
  // drops the old content.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Checked after the write, so a failed open and a failed write are both reported; ADD_FAILURE
  // lets the test go on.
  if (!out) ADD_FAILURE() << "cannot write golden " << path;
}

// The first line where two texts differ, to point a reader at the change.
std::string first_difference(std::string_view expected, std::string_view actual) {
  std::size_t line = 1, at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) {
    if (expected[at] == '\n') ++line;
    ++at;
  }
  return "first difference at line " + std::to_string(line);
}

}  // namespace

bool update_goldens() {
  const char* update = std::getenv("QUILLMERE_UPDATE_GOLDEN");
  // Only the exact text "1" turns updating on; "true" or "0" leave comparison in place.
  return update != nullptr && std::string_view(update) == "1";
}

std::string read_text_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Binary mode, so line endings are compared byte for byte; a file that cannot be opened yields
  // "".
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void expect_golden(const fs::path& golden, std::string_view actual) {
  if (update_goldens()) {
    write_text_file(golden, actual);
    return;
  }
  std::error_code ec;
  // The error_code overload makes an unreadable path count as missing instead of throwing.
  if (!fs::is_regular_file(golden, ec)) {
    ADD_FAILURE() << "golden " << golden << " is missing; " << kUpdateHint;
    return;
  }
  const std::string expected = read_text_file(golden);
  if (expected != actual) {
    ADD_FAILURE() << "output differs from golden " << golden << " ("
                  << first_difference(expected, actual) << "); " << kUpdateHint
                  << "\n--- expected\n" << expected << "\n--- actual\n" << actual;
  }
}

void expect_golden_tree(const fs::path& golden_dir, const std::vector<TreeFile>& actual) {
  std::map<std::string, std::string_view> files;
  // The map collapses duplicate paths and iterates them sorted; its string_views point into
  // `actual`, which outlives this call.
  for (const auto& [path, text] : actual) files[path] = text;  // a later entry wins
  if (update_goldens()) {
    // Removing the directory first keeps goldens that are no longer generated from surviving an
    // update.
    fs::remove_all(golden_dir);
    fs::create_directories(golden_dir);
    for (const auto& [path, text] : files) write_text_file(golden_dir / path, text);
    return;
  }
  std::error_code ec;
  if (!fs::is_directory(golden_dir, ec)) {
    ADD_FAILURE() << "golden directory " << golden_dir << " is missing; " << kUpdateHint;
    return;
  }
  std::set<std::string> expected;
  for (auto it = fs::recursive_directory_iterator(golden_dir); it != fs::recursive_directory_iterator(); ++it) {
    // generic_string gives "/"-separated relative paths, so they match TreeFile paths on every
    // platform.
    if (it->is_regular_file()) expected.insert(fs::relative(it->path(), golden_dir).generic_string());
  }
  for (const auto& [path, text] : files) {
    if (!expected.contains(path)) {
      ADD_FAILURE() << "generated file " << path << " has no golden in " << golden_dir << "; "
                    << kUpdateHint;
      continue;
    }
    const std::string want = read_text_file(golden_dir / path);
    if (want != text) {
      ADD_FAILURE() << "generated file " << path << " differs from its golden in " << golden_dir
                    << " (" << first_difference(want, text) << "); " << kUpdateHint
                    << "\n--- expected\n" << want << "\n--- actual\n" << text;
    }
  }
  // Second pass: goldens on disk with no generated counterpart.
  for (const std::string& path : expected) {
    if (!files.contains(path)) {
      ADD_FAILURE() << "golden " << path << " in " << golden_dir << " was not generated; "
                    << kUpdateHint;
    }
  }
}

}  // namespace quillmere::testing
