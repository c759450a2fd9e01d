#pragma once
// `generate`: every target the configuration enables, Python first and
// TypeScript second, each with its own options, output directory, spec load,
// emitter, post-emit hook and write, reported once as one merged outcome.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/args.h"
#include "lib/generation.h"
#include "quillmere/core/error.h"
#include "quillmere/core/naming.h"
#include "writer/hook.h"
#include "writer/outcome.h"

namespace quillmere {

[[nodiscard]] Result<Outcome> generate_targets(const GenerateArgs& args,
                                               const Generators& generators);

// None with --no-post-emit-hook or without a configured hook; otherwise the
// configured list (even an empty one, which the writer refuses) run in the
// configuration directory.
std::optional<PostEmitHook> select_post_emit_hook(
    bool no_post_emit_hook, const std::optional<std::vector<std::string>>& configured,
    const std::filesystem::path& config_dir);

// The output directory as text for report paths; empty when it is not valid
// UTF-8, so its entries stay unprefixed.
std::string report_dir_text(const std::filesystem::path& output_dir);

// "{dir}/{entry}", or the entry alone when the directory text is empty.
std::string prefix_report_path(std::string_view dir_text, std::string_view entry);

// Appends one target's lists to the merged outcome, its paths prefixed with
// its output directory; warnings are appended as they are.
void merge_outcome(Outcome& merged, Outcome target, const std::filesystem::path& output_dir);

// Refuses two targets whose output directories are the same or one inside
// the other (each would delete the other's files as no longer generated).
// Compared lexically after making both absolute, so "gen" and "gen/" meet,
// and again as the file system resolves them, symbolic links followed, so a
// link to the other target's directory meets it too, and directories by
// their device and inode, so a bind mount of it does.  Nothing is written.
[[nodiscard]] Status check_separate_outputs(const std::filesystem::path& python_output,
                                            const std::filesystem::path& typescript_output);

// With two targets, a message of a post-emit hook has to say whose it is.
// The writer's "post-emit hook removed {path}; ..." warnings get the same
// prefixed path as the report lines.
void prefix_hook_warnings(Outcome& outcome, std::string_view dir_text);
// Whether an error of the writer came from running `hook`.
bool is_hook_error(const CoreError& error, const std::optional<PostEmitHook>& hook,
                   const std::filesystem::path& output_dir);
// The error's text with " (python target)" or " (typescript target)" after
// it, its kind (and so the exit code) unchanged.
CoreError with_target(CoreError error, Language language);

}  // namespace quillmere
