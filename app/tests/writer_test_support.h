/*
 * Tests use these helpers to arrange files under a scratch directory, read them back and check the
 * outcome. put_file and file_text write and read exact bytes, tree lists everything under a root
 * as sorted relative paths, and manifest_of and recorded read the manifest back. WriteOptions
 * gathers the arguments of write_outputs with defaults, and write and write_ok forward them. Every
 * write through these helpers records the fixed kSource, so manifests differ only in time,
 * language and files.
 */
#pragma once
// Shared pieces of the writer tests: a scratch directory, file helpers and a
// short way to call write_outputs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "quillmere/core/sha256.h"
#include "support/scratch_dir.h"
#include "writer/writer.h"

namespace quillmere::writer_test {

namespace fs = std::filesystem;

using test_support::ScratchDir;

// Missing parent directories are created first. The binary, truncating stream writes the text byte
// for byte and replaces any earlier content of the file.
inline void put_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::optional<std::string> file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Without the is_directory check, a directory could read back as empty text. With it, the
  // directory reads as absent, just like a missing or unopenable file.
  if (!in || fs::is_directory(path)) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every path below `root` (directories with a trailing "/"), sorted.
inline std::vector<std::string> tree(const fs::path& root) {
  std::vector<std::string> out;
  // A root that does not exist gives an empty list rather than an exception from the iterator.
  if (!fs::exists(root)) return out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(entry.path(), root).string();
    // Only real directories get the trailing "/". A symlink to a directory is listed like a file.
    if (entry.is_directory() && !entry.is_symlink()) rel += "/";
    out.push_back(rel);
  }
  // Sorting makes the list independent of the order in which the directory is iterated, so it can
  // be compared with a literal vector.
  std::sort(out.begin(), out.end());
  return out;
}

// These are the fixed source hashes that every write through these helpers records.
inline const ManifestSource kSource{
    "1111111111111111111111111111111111111111111111111111111111111111",
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"};

// 2025-01-31T08:05:09Z
inline constexpr Timestamp kTime{1738310709, 0};

// Each field defaults to the plain case: no force, a real write, no hook, kTime, Python and
// default lock waiting. Tests can then set only the fields they need with designated initializers.
struct WriteOptions {
  bool force = false;
  bool dry_run = false;
  std::optional<PostEmitHook> hook = std::nullopt;
  Timestamp at = kTime;
  Language language = Language::Python;
  LockWait lock_wait = {};
};

inline Result<Outcome> write(const fs::path& out, const std::vector<GeneratedFile>& files,
                             const WriteOptions& options = {}) {
  // Arguments are forwarded in the order write_outputs takes them, with kSource fixed.
  return write_outputs(out, files, kSource, options.at, options.force, options.dry_run,
                       options.hook, options.language, options.lock_wait);
}

// write() that must succeed.
inline Outcome write_ok(const fs::path& out, const std::vector<GeneratedFile>& files,
                        const WriteOptions& options = {}) {
  auto result = write(out, files, options);
  if (!result) {
    ADD_FAILURE() << "write_outputs failed: " << result.error().display();
    // After recording the failure, an empty Outcome is returned so the calling test can go on and
    // report its later checks too.
    return {};
  }
  return std::move(result).value();
}

inline std::string manifest_of(const fs::path& out) {
  // The placeholder is not a valid manifest, so recorded() fails the test when the file is
  // missing.
  return file_text(out / ".quillmere-manifest.json").value_or("<no manifest>");
}

// The manifest's file list as read back; fails the test when it is invalid.
inline FileHashes recorded(const fs::path& out) {
  auto parsed = parse_manifest(manifest_of(out));
  if (!parsed) {
    ADD_FAILURE() << "manifest of " << out << " is not valid";
    return {};
  }
  return *parsed;
}

}  // namespace quillmere::writer_test
