#pragma once
// The output writer's entry: one target's generated files into its output
// directory, under the directory's lock, guarded by the manifest.
#include <filesystem>
#include <optional>
#include <vector>

#include "quillmere/core/error.h"
#include "quillmere/core/generated_file.h"
#include "quillmere/core/naming.h"
#include "writer/hook.h"
#include "writer/manifest.h"
#include "writer/outcome.h"
#include "writer/timestamp.h"

namespace quillmere {

// Writes `files` into `output_dir` (used as given; it may be relative).
//
// Every generated path must be relative, "/"-separated and free of empty,
// "." and ".." components, backslashes and NULs; otherwise nothing is written
// and a Message error names the path.  A dry run only plans.  A real write
// takes the lock (30 s deadline, an attempt every 100 ms), plans again under
// it and, when a file is blocked, returns the plan without touching anything.
// Otherwise it writes, deletes, prunes emptied directories, runs the hook and
// writes the manifest.  When a write, delete or the hook fails, the manifest
// is still brought up to date for what this call did before the error is
// returned, so the generator's own files are never later taken for
// hand-edited ones.
[[nodiscard]] Result<Outcome> write_outputs(const std::filesystem::path& output_dir,
                                            const std::vector<GeneratedFile>& files,
                                            const ManifestSource& source, Timestamp generated_at,
                                            bool force, bool dry_run,
                                            const std::optional<PostEmitHook>& hook,
                                            Language language);

// Message for a generated path the writer refuses.
std::string refused_path_message(std::string_view path);

}  // namespace quillmere
