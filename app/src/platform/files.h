#pragma once
// The file primitives of app: descriptors closed by their owner, reading a
// whole file, and replacing a file atomically.  Configuration, spec loading
// and the output writer all read and replace files through these, and each
// turns the bare errno values into its own messages.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "quillmere/core/result.h"

namespace quillmere::files {

// A file descriptor closed on destruction.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// A failed system call: its errno value.
struct OsError {
  int code = 0;
};

// Reads from `fd` to its end.
[[nodiscard]] Expected<std::string, OsError> read_all(int fd);

// Opens `path` (following links) and reads it whole.
[[nodiscard]] Expected<std::string, OsError> read_file(const std::filesystem::path& path);

// Writes all of `bytes` to `fd`.
[[nodiscard]] Expected<void, OsError> write_all(int fd, std::string_view bytes);

// Flushes the file `name` in the directory open as `dir_fd` to disk; the
// name is opened without following a link.
[[nodiscard]] Expected<void, OsError> sync_file_at(int dir_fd, const std::string& name);

// Flushes the directory open as `dir_fd`, so that the names made, renamed or
// removed in it survive a crash.  File systems that cannot flush a directory
// (EINVAL) count as done.
[[nodiscard]] Expected<void, OsError> sync_directory(int dir_fd);

// Flushes every file of the file system that holds `fd` to disk in one call:
// far cheaper than one flush per file when many files were just written.
// Fails with ENOSYS where the platform offers no such call.  On Linux before
// 5.8 a failed write-back of some file may go unreported.
[[nodiscard]] Expected<void, OsError> sync_file_system(int fd);

// How the temporary sibling of a replacement is named.
//  - Fixed: the caller's name.  An existing file of that name (left by a
//    crash) is truncated and reused, and the file stays after a failure for
//    the next write to reuse.
//  - Unique: a fresh name derived from the target's, created exclusively,
//    so two replacements in one directory never share a temporary file; it
//    is removed after a failure.
struct FixedTemp {
  std::string name;
};
struct UniqueTemp {};
using TempNaming = std::variant<FixedTemp, UniqueTemp>;

// Which step of a replacement failed.
enum class ReplaceStep : unsigned char {
  Temp,     // creating, writing or flushing the temporary sibling
  Rename,   // moving it over the target
  SyncDir,  // flushing the directory after the rename
};
struct ReplaceError {
  ReplaceStep step;
  int code;               // errno
  std::string temp_name;  // the temporary sibling's name
};

// Replaces the file `name` in the directory open as `dir_fd` by one holding
// exactly `bytes`: the bytes go to a temporary sibling (never following a
// link there), which is flushed to disk, given `mode` when set, and renamed
// over the target; then the directory is flushed, so that after a crash the
// target holds either its old bytes or the new ones, never a part.
[[nodiscard]] Expected<void, ReplaceError> replace_file_at(int dir_fd, const std::string& name,
                                                           std::string_view bytes,
                                                           const TempNaming& temp,
                                                           std::optional<mode_t> mode = std::nullopt);

}  // namespace quillmere::files
