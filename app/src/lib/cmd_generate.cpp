#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "config/file_io.h"
#include "config/load.h"
#include "config/options.h"
#include "lib/commands.h"
#include "lib/config_hash.h"
#include "lib/report.h"
#include "lib/spec_loading.h"
#include "lib/targets.h"
#include "quillmere/core/overloaded.h"
#include "quillmere/core/utf8.h"
#include "writer/writer.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// The writer's warning for a generated file the hook removed.
constexpr std::string_view kHookRemovedHead = "post-emit hook removed ";
constexpr std::string_view kHookRemovedTail = "; dropped from manifest";

// The input the feedback check compares with every target's output: --input
// as given, else the configured file joined to the configuration directory;
// none for an input command.
std::optional<fs::path> feedback_check_input(const LoadedConfig& loaded,
                                             const std::optional<fs::path>& override_path) {
  if (override_path) return *override_path;
  return std::visit(
      Overloaded{
          [&](const std::string& path) -> std::optional<fs::path> {
            return loaded.config_dir / path;
          },
          [&](const InputTable& table) {
            return std::visit(Overloaded{
                                  [&](const InputFile& file) -> std::optional<fs::path> {
                                    return loaded.config_dir / file.path;
                                  },
                                  [](const InputCommand&) -> std::optional<fs::path> {
                                    return std::nullopt;
                                  },
                              },
                              table);
          },
      },
      loaded.config.input.v);
}

// A path made absolute and lexically normal, without a trailing separator.
Result<fs::path> lexical_absolute(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path.empty() ? fs::path(".") : path, ec);
  if (ec) return CoreError::io(config::shown_path(path), ec.message());
  absolute = absolute.lexically_normal();
  if (!absolute.has_filename() && absolute != absolute.root_path()) {
    absolute = absolute.parent_path();
  }
  return absolute;
}

// As many links as one path may lead through before it counts as a loop
// (what Linux allows a lookup).
constexpr int kMaxLinks = 40;

// The directory a path leads to as the file system resolves it: absolute,
// with every symbolic link on the way followed (also one whose target does
// not exist yet, as a target's write would create it) and each ".." taken
// from what the names before it resolved to, so that "link/.." is the parent
// of the link's target.  Names that do not exist are kept as written: they
// become plain directories when written.  None when the links go round in a
// loop or one cannot be read.
std::optional<fs::path> resolved_absolute(const fs::path& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path.empty() ? fs::path(".") : path, ec);
  if (ec) return std::nullopt;
  std::vector<fs::path> pending;  // the names still to resolve, the next one last
  const auto push_front = [&](const fs::path& p) {
    const std::size_t at = pending.size();
    for (const fs::path& name : p.relative_path()) pending.push_back(name);
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(at), pending.end());
  };
  push_front(absolute);
  // Grown and cut back in place, so a long path costs no copy per name;
  // empty stands for the root.
  std::string resolved;
  int links = 0;
  while (!pending.empty()) {
    const std::string name = pending.back().native();
    pending.pop_back();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      // What resolved holds is no link, so its parent is the lexical one.
      if (!resolved.empty()) resolved.erase(resolved.rfind('/'));
      continue;
    }
    const std::size_t parent = resolved.size();
    resolved += '/';
    resolved += name;
    struct stat st {};
    if (::lstat(resolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
    if (++links > kMaxLinks) return std::nullopt;
    const fs::path target = fs::read_symlink(resolved, ec);
    if (ec) return std::nullopt;
    resolved.resize(target.is_absolute() ? 0 : parent);
    push_front(target);
  }
  return fs::path(resolved.empty() ? std::string("/") : resolved);
}

// Where a resolved path lies as the file system knows its directories: the
// identity (device and inode) of every existing directory on it, from the
// root down to the nearest one to the path, and the names below that one
// still to be made.  One directory reached under two names (a bind mount)
// has one identity.
struct DirectoryPlace {
  std::vector<std::pair<dev_t, ino_t>> existing;  // the root first
  std::vector<std::string> missing;
};

// Each directory is opened from the one above it, so the walk costs one
// lookup per name.  A name that cannot be opened as a directory (missing, a
// file, or not searchable) starts the names still to be made.  None when the
// root cannot be opened.
std::optional<DirectoryPlace> directory_place(const fs::path& resolved) {
  constexpr int kFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  int fd = ::open("/", kFlags);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  DirectoryPlace place;
  place.existing.emplace_back(st.st_dev, st.st_ino);
  for (const fs::path& part : resolved.relative_path()) {
    const std::string& name = part.native();
    if (name.empty()) continue;
    const int next = place.missing.empty() ? ::openat(fd, name.c_str(), kFlags) : -1;
    if (next >= 0 && ::fstat(next, &st) == 0) {
      place.existing.emplace_back(st.st_dev, st.st_ino);
      ::close(fd);
      fd = next;
      continue;
    }
    if (next >= 0) ::close(next);
    place.missing.push_back(name);
  }
  ::close(fd);
  return place;
}

// Whether `path` is `dir` or lies below it.  An existing `dir` holds every
// path that passes through it, whatever the names on the way; a `dir` still
// to be made holds only the paths that go on from its nearest existing
// directory by its own names.
bool same_or_below(const DirectoryPlace& path, const DirectoryPlace& dir) {
  if (dir.missing.empty()) {
    return std::find(path.existing.begin(), path.existing.end(), dir.existing.back()) !=
           path.existing.end();
  }
  return path.existing.back() == dir.existing.back() && path.missing.size() >= dir.missing.size() &&
         std::equal(dir.missing.begin(), dir.missing.end(), path.missing.begin());
}

bool same_or_below(const fs::path& path, const fs::path& dir) {
  auto p = path.begin();
  for (auto d = dir.begin(); d != dir.end(); ++d, ++p) {
    if (p == path.end() || *p != *d) return false;
  }
  return true;
}

template <class Place>
bool overlapping(const Place& a, const Place& b) {
  return same_or_below(a, b) || same_or_below(b, a);
}

std::string_view target_name(Language language) {
  return language == Language::Python ? "python" : "typescript";
}

// What every target of one run shares.
struct RunContext {
  const GenerateArgs& args;
  const LoadedConfig& loaded;
  std::optional<fs::path> feedback_input;
  std::string config_sha256;
  bool two_targets = false;
  // Each target's outcome, its paths prefixed as reported, in run order.
  std::vector<Outcome> targets;
};

fs::path target_output(const RunContext& run, const std::string& configured) {
  return run.args.output ? *run.args.output : run.loaded.config_dir / configured;
}

// One target, in its fixed order: output directory, feedback check, spec
// load, model and emitter, hook, time, write, merge.  The options come
// first, from the caller.
template <class Options, class Generate>
Status produce_target(RunContext& run, const Options& options, const std::string& output,
                      const std::optional<std::vector<std::string>>& hook_argv,
                      Language language, const Generate& generate) {
  const fs::path output_dir = target_output(run, output);
  QM_TRY_VOID(check_feedback_loop(run.feedback_input, output_dir));
  DocumentValue document =
      QM_TRY(load_spec_source(run.loaded.config, run.loaded.config_dir, run.args.input));
  const GeneratedClient client = QM_TRY(generate(std::move(document), options));
  std::optional<PostEmitHook> hook =
      select_post_emit_hook(run.args.no_post_emit_hook, hook_argv, run.loaded.config_dir);
  // With --json our standard output is one JSON object: what the hook
  // prints goes to standard error.
  if (hook) hook->output_to_stderr = run.args.json;
  const ManifestSource source{client.spec_sha256, run.config_sha256};
  auto written = write_outputs(output_dir, client.files, source, timestamp_now(), run.args.force,
                               run.args.dry_run, hook, language);
  if (!written) {
    CoreError error = std::move(written).error();
    if (run.two_targets && is_hook_error(error, hook, output_dir)) {
      error = with_target(std::move(error), language);
    }
    return error;
  }
  Outcome outcome = std::move(written).value();
  if (run.two_targets) prefix_hook_warnings(outcome, report_dir_text(output_dir));
  merge_outcome(run.targets.emplace_back(), std::move(outcome), output_dir);
  return Ok{};
}

}  // namespace

std::optional<PostEmitHook> select_post_emit_hook(
    bool no_post_emit_hook, const std::optional<std::vector<std::string>>& configured,
    const fs::path& config_dir) {
  if (no_post_emit_hook || !configured) return std::nullopt;
  return PostEmitHook{*configured, config_dir};
}

std::string report_dir_text(const fs::path& output_dir) {
  const std::string& text = output_dir.native();
  return utf8::valid(text) ? text : std::string();
}

std::string prefix_report_path(std::string_view dir_text, std::string_view entry) {
  if (dir_text.empty()) return std::string(entry);
  std::string out(dir_text);
  out += '/';
  out += entry;
  return out;
}

void merge_outcome(Outcome& merged, Outcome target, const fs::path& output_dir) {
  const std::string dir_text = report_dir_text(output_dir);
  const auto append = [&](std::vector<std::string>& into, const std::vector<std::string>& from) {
    for (const std::string& entry : from) into.push_back(prefix_report_path(dir_text, entry));
  };
  append(merged.written, target.written);
  append(merged.deleted, target.deleted);
  append(merged.blocked, target.blocked);
  append(merged.unchanged, target.unchanged);
  for (std::string& warning : target.warnings) merged.warnings.push_back(std::move(warning));
}

Status check_separate_outputs(const fs::path& python_output, const fs::path& typescript_output) {
  const fs::path python = QM_TRY(lexical_absolute(python_output));
  const fs::path typescript = QM_TRY(lexical_absolute(typescript_output));
  if (!overlapping(python, typescript)) {
    // Spelled apart, the two may still be one directory through symbolic
    // links, or through a bind mount, which only the identities of the
    // directories show.  Paths that cannot be resolved are left to the
    // spelling.
    const std::optional<fs::path> python_dir = resolved_absolute(python_output);
    const std::optional<fs::path> typescript_dir = resolved_absolute(typescript_output);
    if (!python_dir || !typescript_dir) return Ok{};
    if (!overlapping(*python_dir, *typescript_dir)) {
      const std::optional<DirectoryPlace> python_place = directory_place(*python_dir);
      const std::optional<DirectoryPlace> typescript_place = directory_place(*typescript_dir);
      if (!python_place || !typescript_place || !overlapping(*python_place, *typescript_place)) {
        return Ok{};
      }
    }
  }
  return CoreError::invalid_config(fmt::format(
      "the output directories of the python target ({}) and the typescript target ({}) overlap; "
      "give each target a directory of its own, neither inside the other",
      config::shown_path(python_output), config::shown_path(typescript_output)));
}

void prefix_hook_warnings(Outcome& outcome, std::string_view dir_text) {
  const std::size_t fixed = kHookRemovedHead.size() + kHookRemovedTail.size();
  for (std::string& warning : outcome.warnings) {
    if (warning.size() < fixed || !warning.starts_with(kHookRemovedHead) ||
        !warning.ends_with(kHookRemovedTail)) {
      continue;
    }
    const std::string_view path =
        std::string_view(warning).substr(kHookRemovedHead.size(), warning.size() - fixed);
    warning = std::string(kHookRemovedHead) + prefix_report_path(dir_text, path) +
              std::string(kHookRemovedTail);
  }
}

bool is_hook_error(const CoreError& error, const std::optional<PostEmitHook>& hook,
                   const fs::path& output_dir) {
  if (!hook) return false;
  // Only the hook makes the writer fail with these two: a non-zero exit, and
  // "post_emit_hook is empty".
  if (error.get_if<CoreError::InputCommandFailed>() || error.get_if<CoreError::InvalidConfig>()) {
    return true;
  }
  // A hook program that cannot be started is an Io error naming the program
  // (after "{output}" is replaced); the writer's own Io errors name paths
  // inside the output directory.
  const auto* io = error.get_if<CoreError::Io>();
  return io != nullptr && !hook->argv.empty() &&
         io->path == substitute_output(hook->argv.front(), hook_output_text(output_dir));
}

CoreError with_target(CoreError error, Language language) {
  const std::string label = fmt::format("({} target)", target_name(language));
  const auto append = [&](std::string& text) {
    // A hook's failure ends with ": " and no standard-error text.
    if (!text.empty() && !text.ends_with(' ')) text += ' ';
    text += label;
  };
  std::visit(Overloaded{
                 [&](CoreError::Io& e) { append(e.error); },
                 [&](CoreError::Yaml& e) { append(e.error); },
                 [&](CoreError::RemoteRef&) {},
                 [&](CoreError::UnsupportedVersion&) {},
                 [&](CoreError::InputCommandFailed& e) { append(e.stderr_text); },
                 [&](CoreError::InvalidSpec& e) { append(e.message); },
                 [&](CoreError::InvalidConfig& e) { append(e.message); },
                 [&](CoreError::Message& e) { append(e.message); },
             },
             error.v);
  return error;
}

Result<Outcome> generate_targets(const GenerateArgs& args, const Generators& generators) {
  const LoadedConfig loaded = QM_TRY(load_config(args.config));
  const Config& config = loaded.config;
  const int targets = int{config.python.has_value()} + int{config.typescript.has_value()};
  if (targets == 0) return CoreError::invalid_config("config has no [python] or [typescript] target");
  if (args.output && targets != 1) {
    return CoreError::invalid_config("--output cannot be used when multiple targets are enabled");
  }
  RunContext run{args, loaded, feedback_check_input(loaded, args.input), config_hash(config),
                 targets == 2, {}};
  if (run.two_targets) {
    QM_TRY_VOID(check_separate_outputs(target_output(run, config.python->output),
                                       target_output(run, config.typescript->output)));
  }
  // A target aimed at the other language's client is refused before any
  // target is written (the writer checks again under its lock).
  if (config.python) {
    QM_TRY_VOID(check_output_language(target_output(run, config.python->output), Language::Python,
                                      args.force));
  }
  if (config.typescript) {
    QM_TRY_VOID(check_output_language(target_output(run, config.typescript->output),
                                      Language::Typescript, args.force));
  }

  if (config.python) {
    const PythonOptions options = QM_TRY(python_target_options(config));
    QM_TRY_VOID(produce_target(run, options, config.python->output, config.python->post_emit_hook,
                               Language::Python, generators.python));
  }
  if (config.typescript) {
    const TypeScriptOptions options = QM_TRY(typescript_target_options(config));
    QM_TRY_VOID(produce_target(run, options, config.typescript->output,
                               config.typescript->post_emit_hook, Language::Typescript,
                               generators.typescript));
  }
  QM_TRY_VOID(print_report(run.targets, args.json, args.dry_run));
  return merged_outcome(run.targets);
}

Result<Outcome> run_generate(const GenerateArgs& args) {
  return generate_targets(args, Generators{});
}

}  // namespace quillmere
