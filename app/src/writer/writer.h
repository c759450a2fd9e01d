#pragma once
// The output writer's entry: one target's generated files into its output
// directory, under the directory's lock, guarded by the manifest.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/core/error.h"
#include "quillmere/core/generated_file.h"
#include "quillmere/core/naming.h"
#include "writer/hook.h"
#include "writer/manifest.h"
#include "writer/outcome.h"
#include "writer/timestamp.h"

namespace quillmere {

// How long a write waits for the output directory's lock, and the pause
// between attempts.  The program always uses these defaults; tests shorten
// them so that a timeout costs them a fraction of a second.
struct LockWait {
  std::chrono::milliseconds limit{30'000};
  std::chrono::milliseconds pause{100};
};

// Writes `files` into `output_dir` (used as given; it may be relative).
//
// Every generated path must be relative, "/"-separated and free of empty,
// "." and ".." components, backslashes and NULs; otherwise nothing is written
// and a Message error names the path; so does a path that two files share.
// A dry run only plans.  A real write
// takes the lock (by default a 30 s deadline, an attempt every 100 ms), plans again under
// it and, when a file is blocked, returns the plan without touching anything.
// A directory whose manifest records the other language is refused unless
// forced (see check_output_language), in a dry run too.
// An output directory that cannot be made (a file standing at it or above
// it, see OutputDir::check_creatable) fails either kind of call with the Io
// error naming it, and so does a generated path where no file can exist (a
// name too long for the file system, or a file standing where a directory
// must be), before anything is written.
// Otherwise it writes, deletes, prunes emptied directories, runs the hook and
// writes the manifest.  Before it replaces its first file it makes the
// hashes it is about to leave durable in the pending record (pending.h), so
// that the next write takes the files of one cut short at any point for the
// generator's own; once the manifest is written it removes that record and
// the temporary siblings that writes cut short left.  When a write, delete
// or the hook fails, the manifest
// is still brought up to date for what this call did before the error is
// returned, so the generator's own files are never later taken for
// hand-edited ones.
[[nodiscard]] Result<Outcome> write_outputs(const std::filesystem::path& output_dir,
                                            const std::vector<GeneratedFile>& files,
                                            const ManifestSource& source, Timestamp generated_at,
                                            bool force, bool dry_run,
                                            const std::optional<PostEmitHook>& hook,
                                            Language language, const LockWait& lock_wait = {});

// Refuses, unless forced, to write a client for `language` over an output
// directory whose manifest records the other language: InvalidConfig with
// language_mismatch_message.  write_outputs makes the same check under the
// lock; `generate` calls this for every target before writing any.
[[nodiscard]] Status check_output_language(const std::filesystem::path& output_dir,
                                           Language language, bool force);

std::string language_mismatch_message(std::string_view output_dir, Language recorded,
                                      Language language);

// "timed out after 30s waiting for the lock at {lock_path}", the limit in
// whole seconds, or in milliseconds when it is not a whole number of them.
std::string lock_timeout_message(std::string_view lock_path, std::chrono::milliseconds limit);

// Message for a generated path the writer refuses.
std::string refused_path_message(std::string_view path);

}  // namespace quillmere
