/*
 * Turns a parsed spec into one target's files and holds the steps that the single-spec subcommands
 * share around that. Before any read, check_feedback_loop refuses an input that lies inside the
 * output. Generation loads the model with the options' rules and hands it to the language's
 * emitter. write_single_target then passes the files to the writer and prints the report.
 */
#include "lib/generation.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "config/file_io.h"
#include "lib/report.h"
#include "quillmere/core/file_name.h"
#include "quillmere/core/load.h"
#include "quillmere/core/sha256.h"
#include "quillmere/python/emit.h"
#include "quillmere/typescript/emit.h"
#include "writer/writer.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// Serves both languages. A load or emit error returns at once, and only the files and the spec
// hash outlive the call.
template <class Options, class Emit>
Result<GeneratedClient> load_and_emit(DocumentValue document, const Options& options, Emit emit) {
  LoadedModel loaded = QM_TRY(load_named_model(std::move(document), options.rules));
  std::vector<GeneratedFile> files = QM_TRY(emit(loaded.model, options));
  return GeneratedClient{std::move(files), std::move(loaded.spec_sha256)};
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether `path` is `dir` or lies below it, comparing whole components.  A
// trailing separator on `dir` ("out/") names the directory itself.
bool within(const fs::path& path, const fs::path& dir) {
  // Walks `dir` one element at a time against `path`, skipping the empty element that a trailing
  // separator yields. Example: dir "/a/out/" gives "/", "a", "out", "" and matches
  // "/a/out/spec.yaml". Dir "/a/o" fails at "o" versus "out", so a shared text prefix is not
  // enough.
  auto p = path.begin();
  for (const fs::path& part : dir) {
    if (part.empty()) continue;
    if (p == path.end() || *p != part) return false;
    ++p;
  }
  // Running out of `dir` means every component matched, which includes `path` equal to `dir`.
  return true;
}

}  // namespace

Result<GeneratedClient> generate_python(DocumentValue document, const PythonOptions& options) {
  return load_and_emit(std::move(document), options, emit_python);
}

Result<GeneratedClient> generate_typescript(DocumentValue document,
                                            const TypeScriptOptions& options) {
  return load_and_emit(std::move(document), options, emit_typescript);
}

std::string default_package_name(const std::optional<std::string>& given,
                                  const DocumentValue& document, CaseConversion convert,
                                  char separator) {
  // An explicit name skips every check that a name taken from the title must pass.
  if (given) return *given;
  if (const DocumentValue* info = document.get("info")) {
    if (const DocumentValue* title = info->get("title")) {
      if (const std::string* text = title->as_string()) {
        std::string name = convert(*text);
        // An empty result, a first character that is not an ASCII letter, or any byte of 0x80 or
        // above sends the call to the "client" fallback.
        const bool ascii = std::all_of(name.begin(), name.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!name.empty() && is_ascii_letter(name.front()) && ascii) {
          return bounded_file_stem(name, separator, kMaxTitlePackageNameBytes);
        }
      }
    }
  }
  // Also reached when info, its title, or a string title is absent.
  return "client";
}

Status check_feedback_loop(const std::optional<fs::path>& input, const fs::path& output) {
  if (!input) return Ok{};
  std::error_code ec;
  // An input that does not exist or cannot be resolved passes here, so read_spec_file reports the
  // real error.
  const fs::path canonical_input = fs::canonical(*input, ec);
  if (ec) return Ok{};
  if (output.empty()) return CoreError::io("", "cannot make an empty path absolute");
  fs::path dir = fs::canonical(output, ec);
  if (ec) {
    // Typically a directory the writer has yet to create.  Made absolute
    // without touching the file system, and normalised so that "out/../x"
    // names x as the writer would.
    ec.clear();
    dir = fs::absolute(output, ec);
    if (ec) return CoreError::io(config::shown_path(output), ec.message());
    dir = dir.lexically_normal();
  }
  // Both sides are absolute here, so a relative input and an absolute output still compare by
  // their real locations.
  if (!within(canonical_input, dir)) return Ok{};
  return CoreError::invalid_config(
      fmt::format("input spec {} is inside the output directory {} (would create a feedback loop)",
                  config::shown_path(*input), config::shown_path(output)));
}

PythonOptions single_spec_python_options(std::string package_name) {
  PythonOptions options;
  options.package_name = std::move(package_name);
  options.emit_pyproject = true;
  options.emit_self_tests = false;
  options.method_naming = MethodNaming::SnakeCase;
  return options;
}

TypeScriptOptions single_spec_typescript_options(std::string package_name) {
  TypeScriptOptions options;
  options.package_name = std::move(package_name);
  options.emit_package_json = true;
  options.emit_tsconfig = true;
  options.emit_self_tests = false;
  options.emit_zod = false;
  options.method_naming = MethodNaming::CamelCase;
  return options;
}

std::string no_config_sha256() { return sha256_hex(""); }

Result<Outcome> write_single_target(const fs::path& output, const GeneratedClient& client,
                                    bool force, bool dry_run, bool json, Language language) {
  const ManifestSource source{client.spec_sha256, no_config_sha256()};
  Outcome outcome = QM_TRY(write_outputs(output, client.files, source, timestamp_now(), force,
                                         dry_run, std::nullopt, language));
  QM_TRY_VOID(print_report(outcome, json, dry_run));
  return outcome;
}

}  // namespace quillmere
