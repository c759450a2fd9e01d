#pragma once
// File operations below one output directory.  Every relative path is walked
// component by component from an open handle of the directory, and no
// component is followed when it is a symbolic link, so nothing the writer
// reads, writes or removes can lie outside the directory.
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "quillmere/core/error.h"

namespace quillmere {

using files::UniqueFd;

// What a path holds on disk, as far as the writer's comparisons go.
struct DiskFile {
  enum class State : unsigned char {
    Missing,     // nothing there (or a parent is missing)
    Unreadable,  // something there that cannot be read as a regular file
    Present,
    // Nothing can be there: a component is longer than the file system
    // takes, or a component on the way is no directory (nor a link).
    Impossible,
  };
  State state = State::Missing;
  std::string sha256;  // lower-case hex, when Present
  // When Impossible: the errno, and the relative path of the component at
  // fault (the whole path when that is the last one).
  int error = 0;
  std::string at;
};

class OutputDir;

// Directories below an output directory held open while many paths in them
// are read or written, so that each directory is walked (never following a
// symbolic link) once rather than once per file.  The handles stay valid as
// long as nothing removes or moves directories: drop them before deleting
// files or running the hook.  At most `kLimit` are held.
class DirHandles {
 public:
  static constexpr std::size_t kLimit = 256;
  explicit DirHandles(const OutputDir& dir) : dir_(&dir) {}
  std::size_t size() const { return open_.size(); }

  // Where a walk down a relative path ended.
  struct Reached {
    int fd = -1;                // the directory reached, held by the handles
    int error = 0;              // errno of the failed step, 0 on success
    bool symlink = false;       // the failed component is a symbolic link
    std::size_t failed_at = 0;  // index of the component that failed
  };
  // Opens the directory made of the first `count` of `parts` (the
  // components of `rel`), from the closest one already held; every directory
  // on the way is held from then on.  With `made`, missing directories are
  // created and the relative path of each is appended to it.  When the walk
  // would take the handles past the limit, all are dropped first.
  Reached reach(std::string_view rel, const std::vector<std::string_view>& parts, std::size_t count,
                std::vector<std::string>* made = nullptr);
  // The held directory at `rel` ("" is the output directory), or -1.
  int fd(std::string_view rel) const;

 private:
  const OutputDir* dir_;
  std::map<std::string, UniqueFd, std::less<>> open_;  // by relative path
};

// One file for OutputDir::write_files: its relative path and new bytes.
struct FileWrite {
  std::string_view rel;
  std::string_view bytes;
};

class OutputDir {
 public:
  // Opens an existing output directory.  When it does not exist (or is not a
  // directory) the handle is empty and every path reads as missing.
  static OutputDir open_existing(const std::filesystem::path& dir);
  // Creates the output directory with its ancestors, then opens it.
  [[nodiscard]] static Result<OutputDir> create(const std::filesystem::path& dir);
  // The error `create` meets when no directory can be made at `dir` because
  // of what already stands on its path: something other than a directory at
  // it or at an ancestor (links followed), a name left by a dangling link
  // where a directory must be made, a loop of links, a name too long.  Found
  // without making anything, so that a dry run fails as the write would.
  // What only an attempt can tell (no permission, a read-only file system) is
  // left to `create`.
  [[nodiscard]] static Status check_creatable(const std::filesystem::path& dir);

  const std::filesystem::path& path() const { return dir_; }
  // The longest file name the output directory's file system takes, in
  // bytes (the usual 255 when the directory does not exist yet).
  std::size_t name_limit() const { return name_limit_; }
  // The output directory joined with a relative path, for messages.
  std::filesystem::path join(std::string_view rel) const;

  // SHA-256 of the regular file at `rel`; the second form finds its
  // directory through `handles`.
  DiskFile hash_file(std::string_view rel) const;
  DiskFile hash_file(std::string_view rel, DirHandles& handles) const;
  // The bytes of the regular file at `rel`, or none.
  std::optional<std::string> read_file(std::string_view rel) const;

  // Replaces the file at `rel` by one holding exactly `bytes`: parents are
  // created, the bytes go to the temporary sibling, which is flushed to disk
  // and renamed over the target; the directory is flushed after the rename,
  // so a crash leaves either the old file or the new one.
  [[nodiscard]] Status atomic_write(std::string_view rel, std::string_view bytes) const;

  // Replaces the files in order, each as atomic_write would, with the costly
  // flushes shared by all of them: every file's bytes go to its temporary
  // sibling; one flush of the file system then makes all those bytes durable
  // (one flush per file where that is not offered); the siblings are renamed
  // over their targets; and one more flush (of each directory that gained a
  // name, where the whole file system cannot be) makes the renames durable.
  // A crash thus leaves each target old or new, never partial, plus possibly
  // temporary siblings that later writes reuse.  Each path is appended to
  // `done` once its file is in place.  The first failure ends the call with
  // the error atomic_write would have given for that file: the files before
  // it are in place, its temporary sibling may stay as after atomic_write,
  // and the files after it are untouched.  Files are taken in groups when two
  // of them would share a temporary sibling, one would be written inside
  // another, or too many directories would be held open.
  [[nodiscard]] Status write_files(std::span<const FileWrite> writes,
                                   std::vector<std::string_view>& done) const;

  // Removes the file at `rel` when something is there (a symbolic link is
  // removed itself, never its target).  Nothing there is no error.
  [[nodiscard]] Status remove_file(std::string_view rel) const;

  // Removes the now-empty directories above `rel`, innermost first, stopping
  // at the first that cannot be removed; never the output directory itself.
  void prune_above(std::string_view rel) const;

  // Opens (creating, never truncating) the file `name` in the directory for
  // locking.  The descriptor is not inherited by child processes.
  [[nodiscard]] Result<UniqueFd> open_lock_file(std::string_view name) const;

 private:
  friend class DirHandles;
  std::filesystem::path dir_;
  UniqueFd fd_;
  std::size_t name_limit_ = 255;
};

}  // namespace quillmere
