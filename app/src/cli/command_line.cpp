/*
 * Builds the program's command definition and reads a successful parse back into the
 * per-subcommand records, both from one table of options per subcommand. subcommands() pairs each
 * option's definition with a pointer to the record member it fills, and the member's type picks
 * the value kind and whether the option is required. cli_definition() keeps only the definitions
 * for the parser. read_cli() finds the matched subcommand by name and runs its reader, which pulls
 * each value out of the matches through one RecordReader. parse_command_line() chains parse_args
 * and read_cli, rebuilding the table on each call.
 */
#include "quillmere/core/utf8.h"
#include "quillmere/core/version.h"
#include "cli/command_line.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace quillmere {
namespace {

// ---------------------------------------------------------------------------
// Reading

// Takes values out of one subcommand's matches into the members of its
// record; the first failure sticks and later reads are skipped.
class RecordReader {
 public:
  // Holds references and views only, so `matches`, `def` and the viewed strings must outlive the
  // reader.
  RecordReader(SubcommandMatches& matches, const CommandDef& def, std::string_view program,
               std::string_view subcommand)
      : matches_(matches), def_(def), program_(program), subcommand_(subcommand) {}

  // An absent value sets `out` to nullopt, and so does any read after a failure, because
  // optional_text then returns nothing.
  void read(const OptionDef& opt, std::optional<std::string>& out) { out = optional_text(opt.id); }

  void read(const OptionDef& opt, std::optional<std::filesystem::path>& out) {
    std::optional<std::string> text = optional_text(opt.id);
    if (text) out = std::filesystem::path(std::move(*text));
  }

  // A required path: when it is absent, a MissingRequiredArgument failure is recorded and `out`
  // keeps its previous value.
  void read(const OptionDef& opt, std::filesystem::path& out) {
    std::optional<std::filesystem::path> value;
    read(opt, value);
    if (!value) return missing(opt.id);
    out = std::move(*value);
  }

  // Flags must arrive as bool, and parse_subcommand stores false for every flag left out, so an
  // absent or non-bool entry is reported as missing.
  void read(const OptionDef& opt, bool& out) {
    if (failure_) return;
    std::optional<MatchValue> value = matches_.take(opt.id);
    if (value) {
      if (const bool* b = std::get_if<bool>(&*value)) {
        out = *b;
        return;
      }
    }
    missing(opt.id);
  }

  void read(const OptionDef& opt, IrFormat& out) {
    std::optional<std::string> text = optional_text(opt.id);
    // Checked again because optional_text also returns nullopt after an earlier failure, and that
    // must not become a second, missing-argument report.
    if (failure_) return;
    if (!text) return missing(opt.id);
    // Only "json" is accepted; any other text goes through invalid_choice_error, which lists the
    // same possible values the help shows.
    if (*text == "json") {
      out = IrFormat::Json;
      return;
    }
    failure_ = invalid_choice_error(def_, program_, subcommand_, opt, *text);
  }

  // Called once after the whole record is read; yields the first failure recorded, if any.
  std::optional<CliError> take_failure() { return std::move(failure_); }

 private:
  std::optional<std::string> optional_text(const std::string& id) {
    if (failure_) return std::nullopt;
    // take removes the entry, so each id can be read once; a second read of the same id sees it as
    // absent.
    std::optional<MatchValue> value = matches_.take(id);
    if (!value) return std::nullopt;
    if (std::string* text = std::get_if<std::string>(&*value)) return std::move(*text);
    // A value of the wrong kind cannot come out of our parser; treat it
    // as absent rather than guess.
    return std::nullopt;
  }

  void missing(const std::string& id) {
    if (failure_) return;
    // The empty subcommand makes the message's usage line the top-level "program <COMMAND>" one
    // rather than the subcommand's.
    failure_ = usage_error(def_, program_, "", CliErrorKind::MissingRequiredArgument,
                           "the following required argument was not provided: " + id);
  }

  SubcommandMatches& matches_;
  const CommandDef& def_;
  std::string_view program_;
  std::string_view subcommand_;
  // Set by the first failure only; every read checks it first and does nothing once it is set.
  std::optional<CliError> failure_;
};

// ---------------------------------------------------------------------------
// Definition

// One option of a subcommand together with the member of the subcommand's
// record it fills; the member's type decides the kind of value and whether
// the option is required.
template <class Args>
struct Option {
  using Member = std::variant<std::filesystem::path Args::*, std::optional<std::filesystem::path> Args::*,
                              std::optional<std::string> Args::*, bool Args::*, IrFormat Args::*>;
  OptionDef def;
  // Pointer to the record member this option fills; visiting it selects the matching
  // RecordReader::read overload.
  Member member;
};

// The long name is the id with "_" written as "-", the value name the id in
// upper case.
OptionDef option_def(std::string id, char short_name, ValueKind kind, bool required, std::string help) {
  // For id "no_post_emit_hook" the long name becomes "no-post-emit-hook" and the value name
  // "NO_POST_EMIT_HOOK". The id keeps its underscores and is the key the matches are stored under.
  OptionDef opt;
  opt.long_name = id;
  for (char& c : opt.long_name) {
    if (c == '_') c = '-';
  }
  opt.value_name = id;
  for (char& c : opt.value_name) {
    // ASCII letters only; any other byte passes through unchanged.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  opt.id = std::move(id);
  opt.short_name = short_name;
  opt.kind = kind;
  opt.required = required;
  opt.help = std::move(help);
  return opt;
}

// A plain path member makes the option required; the optional overloads below make it optional.
template <class Args>
Option<Args> option(std::string id, std::filesystem::path Args::*member, char short_name, std::string help) {
  return {option_def(std::move(id), short_name, ValueKind::Path, true, std::move(help)), member};
}

template <class Args>
Option<Args> option(std::string id, std::optional<std::filesystem::path> Args::*member, char short_name,
                    std::string help) {
  return {option_def(std::move(id), short_name, ValueKind::Path, false, std::move(help)), member};
}

template <class Args>
Option<Args> option(std::string id, std::optional<std::string> Args::*member, char short_name, std::string help) {
  return {option_def(std::move(id), short_name, ValueKind::Text, false, std::move(help)), member};
}

// Flags get no short name and are never required; the parser stores false for any flag left out.
template <class Args>
Option<Args> option(std::string id, bool Args::*member, std::string help) {
  return {option_def(std::move(id), 0, ValueKind::Flag, false, std::move(help)), member};
}

template <class Args>
Option<Args> option(std::string id, IrFormat Args::*member, std::string help) {
  Option<Args> opt{option_def(std::move(id), 0, ValueKind::Choice, false, std::move(help)), member};
  // The parser writes this default into the matches when --format is absent, so the reader always
  // finds a value.
  opt.def.default_value = "json";
  opt.def.possible_values = {"json"};
  return opt;
}

// A subcommand: its definition, and the reading of its matches into its
// record, both from one list of options.
struct Subcommand {
  SubcommandDef def;
  std::function<CliCommand(RecordReader&)> read;
};

// The subcommand's group lists its options in field order.
template <class Args>
Subcommand subcommand(std::string name, std::string about, std::string group_id,
                      std::vector<Option<Args>> options) {
  // Options and groups start empty and are filled from the option list below.
  SubcommandDef def{std::move(name), std::move(about), {}, {}};
  GroupDef group;
  group.id = std::move(group_id);
  for (const Option<Args>& opt : options) {
    def.options.push_back(opt.def);
    // The group lists option ids in the same order as the options themselves.
    group.members.push_back(opt.def.id);
  }
  def.groups.push_back(std::move(group));
  // The options are moved into the lambda, so each Subcommand's reader owns its own member
  // pointers.
  auto read = [options = std::move(options)](RecordReader& r) -> CliCommand {
    Args args;
    for (const Option<Args>& opt : options) {
      // The member pointer's type selects the read overload; a bool GenerateArgs::* member, for
      // example, calls read(opt, bool&) on args.*member.
      std::visit([&](auto member) { r.read(opt.def, args.*member); }, opt.member);
    }
    // The record converts to the CliCommand alternative of the same type.
    return args;
  };
  return {std::move(def), std::move(read)};
}

// Python and TypeScript share their options.
template <class Args>
Subcommand language_subcommand(std::string name, std::string about, std::string group,
                               std::string package_name_help) {
  // PythonArgs and TypescriptArgs have members of the same names and types, so one template builds
  // both option lists.
  return subcommand<Args>(
      std::move(name), std::move(about), std::move(group),
      {
          option("input", &Args::input, 'i', "OpenAPI spec file (YAML or JSON)"),
          option("output", &Args::output, 'o', "Output directory (treated as the package directory)"),
          option("package_name", &Args::package_name, 0, std::move(package_name_help)),
          option("force", &Args::force, "Overwrite hand-edited / untracked files"),
          option("dry_run", &Args::dry_run, "Report what would change without writing"),
          option("json", &Args::json, "Machine-readable JSON status on stdout"),
      });
}

// This order is the order the commands appear in help and the order read_cli searches by name.
std::vector<Subcommand> subcommands() {
  std::vector<Subcommand> out;
  out.push_back(language_subcommand<PythonArgs>(
      "python", "Generate a Python (Pydantic v2 + httpx) client", "PythonArgs",
      "Package name for the nested package directory (default: the spec's title, snake_cased)"));
  out.push_back(language_subcommand<TypescriptArgs>(
      "typescript", "Generate a TypeScript (types + fetch) client", "TypescriptArgs",
      "Package name for package.json (default: the spec's title, kebab-cased)"));
  out.push_back(subcommand<GenerateArgs>(
      "generate", "Generate all configured targets from an quillmere config", "GenerateArgs",
      {
          option("config", &GenerateArgs::config, 'c',
                 "Explicit config file (default: discover quillmere.toml / pyproject.toml)"),
          option("input", &GenerateArgs::input, 'i', "OpenAPI spec file (overrides config `input`)"),
          option("output", &GenerateArgs::output, 'o', "Output directory (overrides `[python].output`)"),
          option("force", &GenerateArgs::force, "Overwrite hand-edited / untracked files"),
          option("dry_run", &GenerateArgs::dry_run, "Report what would change without writing"),
          option("json", &GenerateArgs::json, "Machine-readable JSON status on stdout"),
          option("no_post_emit_hook", &GenerateArgs::no_post_emit_hook, "Skip the configured post-emit hook"),
      }));
  out.push_back(subcommand<InitArgs>(
      "init", "Scaffold an quillmere config file", "InitArgs",
      {
          option("into", &InitArgs::into, 0,
                 "Host file to write into (quillmere.toml, pyproject.toml, or package.json). "
                 "Default: quillmere.toml in the current directory"),
      }));
  out.push_back(subcommand<CheckArgs>(
      "check", "Parse, upconvert, and normalize the spec without emitting anything", "CheckArgs",
      {
          option("config", &CheckArgs::config, 'c', "Explicit config file (default: discover)"),
          option("input", &CheckArgs::input, 'i', "OpenAPI spec file (loaded directly; no config needed)"),
          option("json", &CheckArgs::json, "Machine-readable JSON status on stdout"),
      }));
  out.push_back(subcommand<PrintIrArgs>(
      "print-ir", "Print the normalized IR (the ApiModel) for debugging", "PrintIrArgs",
      {
          option("config", &PrintIrArgs::config, 'c', "Explicit config file (default: discover)"),
          option("input", &PrintIrArgs::input, 'i', "OpenAPI spec file (loaded directly; no config needed)"),
          option("format", &PrintIrArgs::format, "Output format"),
      }));
  return out;
}

}  // namespace

CommandDef cli_definition() {
  CommandDef def;
  def.name = "quillmere";
  def.version = std::string(kQuillmereVersion);
  def.about = "OpenAPI 3.1 client generator";
  def.subcommand_required = true;
  def.arg_required_else_help = true;
  def.groups.push_back(GroupDef{"Cli", {}, false, true});
  // Only the definitions go into the command; the readers built alongside are dropped here and
  // built again in read_cli.
  for (Subcommand& sub : subcommands()) def.subcommands.push_back(std::move(sub.def));
  return def;
}

Expected<Cli, CliError> read_cli(ArgMatches&& matches, const CommandDef& def,
                                 std::string_view program) {
  // Reached if the matches carry no subcommand, for instance with a definition that does not
  // require one.
  if (!matches.subcommand) {
    return unexpected(usage_error(def, program, "", CliErrorKind::MissingSubcommand,
                                  "a subcommand is required but one was not provided"));
  }
  auto [name, sub_matches] = std::move(*matches.subcommand);
  // The name and sub-matches have been moved out, so the optional is cleared rather than left
  // holding moved-from values.
  matches.subcommand.reset();
  // One reader serves the chosen subcommand, and its failure is checked only after the whole
  // record is read, so just the first error is reported.
  RecordReader reader(sub_matches, def, program, name);
  for (const Subcommand& sub : subcommands()) {
    if (sub.def.name != name) continue;
    CliCommand command = sub.read(reader);
    if (std::optional<CliError> failure = reader.take_failure()) return unexpected(std::move(*failure));
    return Cli{std::move(command)};
  }
  // The matches name a subcommand the definition lacks; the name goes through utf8::lossy before
  // entering the message.
  return unexpected(usage_error(def, program, "", CliErrorKind::InvalidSubcommand,
                                "the subcommand '" + utf8::lossy(name) + "' wasn't recognized"));
}

ParseOutcome parse_command_line(const std::vector<std::string>& args, std::string_view program) {
  // def lives for the whole call because both the parser and the reader hold references into it.
  const CommandDef def = cli_definition();
  Expected<ArgMatches, CliError> matches = parse_args(def, args, program);
  // Help and version requests as well as usage errors come back from parse_args as the error and
  // pass through unchanged.
  if (!matches) return unexpected(std::move(matches).error());
  return read_cli(std::move(matches).value(), def, program);
}

}  // namespace quillmere
