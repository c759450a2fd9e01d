#pragma once
// The post-emit hook: a configured program run over the output directory
// after a write, and the re-hash of the generated files afterwards.
#include <filesystem>
#include <string>
#include <vector>

#include "quillmere/core/error.h"
#include "writer/manifest.h"

namespace quillmere {

class OutputDir;

struct PostEmitHook {
  std::vector<std::string> argv;  // program, then arguments; "{output}" not yet replaced
  std::filesystem::path cwd;      // where it runs; empty: the current directory
  // Where the hook's standard output goes: ours, or, when our standard
  // output must carry nothing but a JSON status, our standard error.
  bool output_to_stderr = false;
  friend bool operator==(const PostEmitHook&, const PostEmitHook&) = default;
};

// The text put in place of "{output}": the output directory made absolute
// (the hook runs in another directory, where a relative path would name an
// unrelated place), with invalid UTF-8 replaced by U+FFFD.
std::string hook_output_text(const std::filesystem::path& output_dir);

// Every "{output}" in `element` replaced by `output`, left to right, without
// searching the inserted text again.
std::string substitute_output(std::string_view element, std::string_view output);

// Runs the hook with inherited standard streams (its standard output moved
// to standard error when the hook says so) and waits for it.  Errors:
// InvalidConfig "post_emit_hook is empty"; Io naming the program when it
// cannot start; InputCommandFailed (empty standard-error text) when it exits
// non-zero or is killed.
[[nodiscard]] Status run_post_emit_hook(const PostEmitHook& hook,
                                        const std::filesystem::path& output_dir);

struct Rehashed {
  FileHashes files;
  std::vector<std::string> warnings;
};

// The generated files hashed again as the hook left them; a file that is gone
// or unreadable is dropped with the warning "post-emit hook removed {path};
// dropped from manifest".
Rehashed rehash_after_hook(const OutputDir& dir, const FileHashes& fresh);

}  // namespace quillmere
