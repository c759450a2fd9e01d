/*
 * Loads the spec document from a file or from the standard output of a configured input command.
 * load_spec_source chooses among an override path, a plain path string, and an input table that
 * holds either a file or a command. Paths from the configuration are joined to the configuration
 * directory, while the override is read as given. Both file reads and command runs end in
 * parse_document, and each failure becomes a CoreError that names the path or the program.
 */
#include "quillmere/core/utf8.h"
#include "lib/spec_loading.h"

#include "config/load.h"
#include "platform/files.h"
#include "platform/process.h"
#include "quillmere/core/overloaded.h"
#include "quillmere/core/yaml.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// Reads and parses a file; both errors name `shown`.
Result<DocumentValue> read_and_parse(const fs::path& path, const std::string& shown) {
  // Both the read failure and the parse failure name `shown`, so the error message shows whatever
  // path text the caller chose to display.
  auto bytes = files::read_file(path);
  if (!bytes.has_value()) return CoreError::io_errno(shown, bytes.error().code);
  auto document = parse_document(*bytes);
  if (!document.has_value()) return CoreError::yaml(shown, std::move(document).error());
  return std::move(document).value();
}

// Joins the command's words with single spaces for error messages; for example, {"gen", "--out",
// "x"} gives "gen --out x".
std::string join_blank(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += ' ';
    out += parts[i];
  }
  return out;
}

Result<DocumentValue> run_input_command(const InputCommand& input, const fs::path& config_dir) {
  // Checked before run_captured and before front() below, both of which need at least one word.
  if (input.command.empty()) return CoreError::message("input command is empty");
  // An empty configuration directory stands for the current one; the child
  // then keeps our working directory.
  const fs::path cwd = input.cwd ? config_dir / *input.cwd : config_dir;
  // std::map already holds the additions in ascending byte order of names.
  CapturedRun run = QM_TRY(run_captured(input.command, cwd, input.env));
  const std::string& program = input.command.front();
  // The signal case is checked before the exit code, because for a killed run status.code holds
  // the signal number, not an exit status.
  if (run.status.signaled) {
    // A killed command may have written only part of the spec; never parse it.
    return CoreError::input_command_signaled(join_blank(input.command), run.status.code,
                                             utf8::lossy(run.err));
  }
  if (run.status.code != 0) {
    return CoreError::input_command_failed(join_blank(input.command),
                                           static_cast<std::uint32_t>(run.status.code),
                                           utf8::lossy(run.err));
  }
  auto document = parse_document(run.out);
  // A parse failure names only the program, argv[0], rather than the whole joined command line.
  if (!document.has_value()) return CoreError::yaml(program, std::move(document).error());
  return std::move(document).value();
}

}  // namespace


Result<DocumentValue> read_spec_file(const fs::path& path) {
  return read_and_parse(path, path.string());
}

Result<DocumentValue> load_spec_source(const Config& config, const fs::path& config_dir,
                                       const std::optional<fs::path>& override_path) {
  // The override skips config_dir and the configured input entirely, even when that input is a
  // command.
  if (override_path) return read_spec_file(*override_path);
  const auto read_joined = [&](const std::string& path) {
    const fs::path joined = config_dir / path;
    return read_and_parse(joined, joined.string());
  };
  return std::visit(
      Overloaded{
          [&](const std::string& path) { return read_joined(path); },
          [&](const InputTable& table) {
            return std::visit(Overloaded{
                                  [&](const InputFile& file) { return read_joined(file.path); },
                                  [&](const InputCommand& command) {
                                    return run_input_command(command, config_dir);
                                  },
                              },
                              table);
          },
      },
      config.input.v);
}

Result<DocumentValue> load_check_input(const std::optional<fs::path>& config_path,
                                       const std::optional<fs::path>& input_path) {
  // With --input and no --config, no configuration is discovered or loaded. With both, the
  // configuration is loaded and --input still overrides its input.
  if (input_path && !config_path) return read_spec_file(*input_path);
  LoadedConfig loaded = QM_TRY(load_config(config_path));
  return load_spec_source(loaded.config, loaded.config_dir, input_path);
}

}  // namespace quillmere
