/*
 * Runs the configured post-emit hook and hashes the generated files again afterwards. The output
 * directory is made absolute and trimmed into text, which replaces each "{output}" in every argv
 * element before the program runs with inherited streams. A non-zero exit or a signal becomes an
 * error naming the space-joined command. rehash_after_hook then hashes each previously generated
 * path through one shared set of directory handles: present files are kept, and anything else
 * becomes a warning.
 */
#include "quillmere/core/utf8.h"
#include "writer/hook.h"

#include "platform/process.h"
#include "writer/output_dir.h"

namespace quillmere {
namespace {

}  // namespace

std::string hook_output_text(const std::filesystem::path& output_dir) {
  std::error_code ec;
  std::filesystem::path absolute =
      std::filesystem::absolute(output_dir.empty() ? std::filesystem::path(".") : output_dir, ec);
  // When the path cannot be made absolute, the path as given is used instead.
  if (ec) absolute = output_dir;
  std::string text = absolute.string();
  // "out/" and "out/." name the directory itself; drop the tail so that
  // "{output}/src" reads as a plain path.
  while (text.size() > 1 && (text.ends_with('/') || text.ends_with("/."))) {
    // Strips one tail per pass, so "/w/out/./" loses "/" and then "/." to give "/w/out"; the size
    // check keeps a lone "/" for the root.
    text.resize(text.size() - (text.ends_with('/') ? 1 : 2));
  }
  return utf8::lossy(text);
}

std::string substitute_output(std::string_view element, std::string_view output) {
  constexpr std::string_view kPlaceholder = "{output}";
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = element.find(kPlaceholder, start);
    if (at == std::string_view::npos) break;
    out.append(element.substr(start, at - start));
    out.append(output);
    // The search resumes after the placeholder, so "{output}" inside the inserted text is left
    // alone; "{output}/src" with "/w/out" gives "/w/out/src".
    start = at + kPlaceholder.size();
  }
  out.append(element.substr(start));
  return out;
}

Status run_post_emit_hook(const PostEmitHook& hook, const std::filesystem::path& output_dir) {
  const std::string output = hook_output_text(output_dir);
  std::vector<std::string> argv;
  argv.reserve(hook.argv.size());
  for (const std::string& element : hook.argv) argv.push_back(substitute_output(element, output));
  // Substitution keeps one element per element, so this is empty exactly when the configured argv
  // is.
  if (argv.empty()) return CoreError::invalid_config("post_emit_hook is empty");
  // A program that cannot start is returned as the Io error from run_inherited.
  const ExitStatus status = QM_TRY(run_inherited(argv, hook.cwd, hook.output_to_stderr));
  if (status.success()) return {};
  std::string command;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    if (i != 0) command += ' ';
    command += argv[i];
  }
  // The hook's standard error went straight to the console.
  if (status.signaled) return CoreError::input_command_signaled(std::move(command), status.code, "");
  // Reached only with a non-zero exit code, which the error carries as unsigned.
  return CoreError::input_command_failed(std::move(command), static_cast<std::uint32_t>(status.code),
                                         "");
}

Rehashed rehash_after_hook(const OutputDir& dir, const FileHashes& fresh) {
  Rehashed result;
  // One set of handles for every path, so directories shared by many files are opened once.
  DirHandles handles(dir);
  for (const auto& [path, hash] : fresh) {
    DiskFile disk = dir.hash_file(path, handles);
    if (disk.state == DiskFile::State::Present) {
      result.files.emplace(path, std::move(disk.sha256));
    } else {
      result.warnings.push_back("post-emit hook removed " + path + "; dropped from manifest");
    }
  }
  return result;
}

}  // namespace quillmere
