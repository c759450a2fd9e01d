#pragma once
// Generation of one target from a parsed spec, and the pieces the single-spec
// subcommands and `generate` share: the package name taken from the
// document, the feedback-loop check, and the write-and-report step that
// follows the emitter.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/args.h"
#include "quillmere/config/options.h"
#include "quillmere/core/document.h"
#include "quillmere/core/error.h"
#include "quillmere/core/generated_file.h"
#include "quillmere/core/naming.h"
#include "writer/outcome.h"

namespace quillmere {

// What a target's generation hands to the writer: the emitter's files in
// its order, and the hash of the spec they came from.
struct GeneratedClient {
  std::vector<GeneratedFile> files;
  std::string spec_sha256;
};

// The document lowered, its lifted schemas renamed after the options' rules,
// then emitted.  The model is dropped once the emitter has returned.
[[nodiscard]] Result<GeneratedClient> generate_python(DocumentValue document,
                                                      const PythonOptions& options);
[[nodiscard]] Result<GeneratedClient> generate_typescript(DocumentValue document,
                                                          const TypeScriptOptions& options);

// The generation step of the roads.  The program uses generate_python and
// generate_typescript; tests put fakes in their place to drive everything
// around the emitters.
struct Generators {
  std::function<Result<GeneratedClient>(DocumentValue, const PythonOptions&)> python =
      generate_python;
  std::function<Result<GeneratedClient>(DocumentValue, const TypeScriptOptions&)> typescript =
      generate_typescript;
};

using CaseConversion = std::string (*)(std::string_view);

// The longest package name taken from a title, in bytes: the longest name
// npm takes, which is also well within the file names common file systems
// take (the Python package is a directory of that name).
inline constexpr std::size_t kMaxTitlePackageNameBytes = 214;

// `given` unchanged when present; else the document's info.title through
// `convert` when that gives an ASCII text starting with a letter (what pip
// and npm take as a project name), cut to
// kMaxTitlePackageNameBytes as generated file names are (a prefix,
// `separator` and eight hex digits of the SHA-256 of the whole name); else
// "client".
std::string default_package_name(const std::optional<std::string>& given,
                                 const DocumentValue& document, CaseConversion convert,
                                 char separator);

// Refuses an input file that lies inside the output directory (InvalidConfig,
// showing both paths as handed in).  No input (an input command), or an input
// that cannot be made canonical, passes: the read that follows reports it.
[[nodiscard]] Status check_feedback_loop(const std::optional<std::filesystem::path>& input,
                                         const std::filesystem::path& output);

// The option records of the single-spec subcommands: no rules, packaging
// files on, self-tests and zod off, the language's usual method naming.
PythonOptions single_spec_python_options(std::string package_name);
TypeScriptOptions single_spec_typescript_options(std::string package_name);

// The SHA-256 of zero bytes: the configuration hash of a run without a
// configuration.
std::string no_config_sha256();

// The end of the `python` and `typescript` roads: writes the generated files
// into `output` (as given, no hook, the configuration hash of no
// configuration) and prints the report.
[[nodiscard]] Result<Outcome> write_single_target(const std::filesystem::path& output,
                                                  const GeneratedClient& client, bool force,
                                                  bool dry_run, bool json, Language language);

// The `python` and `typescript` roads with the given generation step.
[[nodiscard]] Result<Outcome> run_python(const PythonArgs& args, const Generators& generators);
[[nodiscard]] Result<Outcome> run_typescript(const TypescriptArgs& args,
                                             const Generators& generators);

}  // namespace quillmere
