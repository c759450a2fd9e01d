#pragma once
// File operations below one output directory.  Every relative path is walked
// component by component from an open handle of the directory, and no
// component is followed when it is a symbolic link, so nothing the writer
// reads, writes or removes can lie outside the directory.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "quillmere/core/error.h"

namespace quillmere {

using files::UniqueFd;

// What a path holds on disk, as far as the writer's comparisons go.
struct DiskFile {
  enum class State : unsigned char {
    Missing,     // nothing there (or a parent is missing or not a directory)
    Unreadable,  // something there that cannot be read as a regular file
    Present,
  };
  State state = State::Missing;
  std::string sha256;  // lower-case hex, when Present
};

class OutputDir {
 public:
  // Opens an existing output directory.  When it does not exist (or is not a
  // directory) the handle is empty and every path reads as missing.
  static OutputDir open_existing(const std::filesystem::path& dir);
  // Creates the output directory with its ancestors, then opens it.
  [[nodiscard]] static Result<OutputDir> create(const std::filesystem::path& dir);

  const std::filesystem::path& path() const { return dir_; }
  // The output directory joined with a relative path, for messages.
  std::filesystem::path join(std::string_view rel) const;

  // SHA-256 of the regular file at `rel`.
  DiskFile hash_file(std::string_view rel) const;
  // The bytes of the regular file at `rel`, or none.
  std::optional<std::string> read_file(std::string_view rel) const;

  // Replaces the file at `rel` by one holding exactly `bytes`: parents are
  // created, the bytes go to the temporary sibling, which is flushed to disk
  // and renamed over the target; the directory is flushed after the rename,
  // so a crash leaves either the old file or the new one.
  [[nodiscard]] Status atomic_write(std::string_view rel, std::string_view bytes) const;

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
  std::filesystem::path dir_;
  UniqueFd fd_;
};

}  // namespace quillmere
