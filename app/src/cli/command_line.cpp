#include "quillmere/core/utf8.h"
#include "quillmere/core/version.h"
#include "cli/command_line.h"

#include <filesystem>
#include <optional>
#include <utility>

namespace quillmere {
namespace {

// ---------------------------------------------------------------------------
// Definition

OptionDef option(std::string id, char short_name, ValueKind kind, bool required,
                 std::string help) {
  OptionDef opt;
  opt.long_name = id;
  for (char& c : opt.long_name) {
    if (c == '_') c = '-';
  }
  opt.value_name = id;
  for (char& c : opt.value_name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  opt.id = std::move(id);
  opt.short_name = short_name;
  opt.kind = kind;
  opt.required = required;
  opt.help = std::move(help);
  return opt;
}

OptionDef flag(std::string id, std::string help) {
  return option(std::move(id), 0, ValueKind::Flag, false, std::move(help));
}

// Each record's step adds its group, then its options in field order.
void add_group(SubcommandDef& sub, std::string group_id) {
  GroupDef group;
  group.id = std::move(group_id);
  for (const OptionDef& opt : sub.options) group.members.push_back(opt.id);
  sub.groups.insert(sub.groups.begin(), std::move(group));
}

SubcommandDef language_subcommand(std::string name, std::string about, std::string group,
                                  std::string package_name_help) {
  SubcommandDef sub{std::move(name), std::move(about), {}, {}};
  sub.options = {
      option("input", 'i', ValueKind::Path, true, "OpenAPI spec file (YAML or JSON)"),
      option("output", 'o', ValueKind::Path, true,
             "Output directory (treated as the package directory)"),
      option("package_name", 0, ValueKind::Text, false, std::move(package_name_help)),
      flag("force", "Overwrite hand-edited / untracked files"),
      flag("dry_run", "Report what would change without writing"),
      flag("json", "Machine-readable JSON status on stdout"),
  };
  add_group(sub, std::move(group));
  return sub;
}

SubcommandDef generate_subcommand() {
  SubcommandDef sub{"generate", "Generate all configured targets from an quillmere config", {}, {}};
  sub.options = {
      option("config", 'c', ValueKind::Path, false,
             "Explicit config file (default: discover quillmere.toml / pyproject.toml)"),
      option("input", 'i', ValueKind::Path, false, "OpenAPI spec file (overrides config `input`)"),
      option("output", 'o', ValueKind::Path, false,
             "Output directory (overrides `[python].output`)"),
      flag("force", "Overwrite hand-edited / untracked files"),
      flag("dry_run", "Report what would change without writing"),
      flag("json", "Machine-readable JSON status on stdout"),
      flag("no_post_emit_hook", "Skip the configured post-emit hook"),
  };
  add_group(sub, "GenerateArgs");
  return sub;
}

SubcommandDef init_subcommand() {
  SubcommandDef sub{"init", "Scaffold an quillmere config file", {}, {}};
  sub.options = {
      option("into", 0, ValueKind::Path, false,
             "Host file to write into (quillmere.toml, pyproject.toml, or package.json). "
             "Default: quillmere.toml in the current directory"),
  };
  add_group(sub, "InitArgs");
  return sub;
}

SubcommandDef check_subcommand() {
  SubcommandDef sub{"check", "Parse, upconvert, and normalize the spec without emitting anything",
                    {}, {}};
  sub.options = {
      option("config", 'c', ValueKind::Path, false, "Explicit config file (default: discover)"),
      option("input", 'i', ValueKind::Path, false,
             "OpenAPI spec file (loaded directly; no config needed)"),
      flag("json", "Machine-readable JSON status on stdout"),
  };
  add_group(sub, "CheckArgs");
  return sub;
}

SubcommandDef print_ir_subcommand() {
  SubcommandDef sub{"print-ir", "Print the normalized IR (the ApiModel) for debugging", {}, {}};
  OptionDef format = option("format", 0, ValueKind::Choice, false, "Output format");
  format.default_value = "json";
  format.possible_values = {"json"};
  sub.options = {
      option("config", 'c', ValueKind::Path, false, "Explicit config file (default: discover)"),
      option("input", 'i', ValueKind::Path, false,
             "OpenAPI spec file (loaded directly; no config needed)"),
      std::move(format),
  };
  add_group(sub, "PrintIrArgs");
  return sub;
}

// ---------------------------------------------------------------------------
// Reading

// Takes values out of one subcommand's matches; the first failure sticks
// and later reads are skipped.
class RecordReader {
 public:
  RecordReader(SubcommandMatches& matches, const CommandDef& def, std::string_view program,
               std::string_view subcommand)
      : matches_(matches), def_(def), program_(program), subcommand_(subcommand) {}

  std::optional<std::string> optional_text(const std::string& id) {
    if (failure_) return std::nullopt;
    std::optional<MatchValue> value = matches_.take(id);
    if (!value) return std::nullopt;
    if (std::string* text = std::get_if<std::string>(&*value)) return std::move(*text);
    // A value of the wrong kind cannot come out of our parser; treat it
    // as absent rather than guess.
    return std::nullopt;
  }

  std::optional<std::filesystem::path> optional_path(const std::string& id) {
    std::optional<std::string> text = optional_text(id);
    if (!text) return std::nullopt;
    return std::filesystem::path(std::move(*text));
  }

  std::filesystem::path path(const std::string& id) {
    std::optional<std::filesystem::path> value = optional_path(id);
    if (!value) {
      missing(id);
      return {};
    }
    return std::move(*value);
  }

  bool flag(const std::string& id) {
    if (failure_) return false;
    std::optional<MatchValue> value = matches_.take(id);
    if (value) {
      if (const bool* b = std::get_if<bool>(&*value)) return *b;
    }
    missing(id);
    return false;
  }

  IrFormat ir_format(const std::string& id) {
    std::optional<std::string> text = optional_text(id);
    if (failure_) return IrFormat::Json;
    if (!text) {
      missing(id);
      return IrFormat::Json;
    }
    if (*text == "json") return IrFormat::Json;
    if (const OptionDef* opt = find_option(id)) {
      failure_ = invalid_choice_error(def_, program_, subcommand_, *opt, *text);
    } else {
      missing(id);
    }
    return IrFormat::Json;
  }

  std::optional<CliError> take_failure() { return std::move(failure_); }

 private:
  const OptionDef* find_option(const std::string& id) const {
    for (const SubcommandDef& sub : def_.subcommands) {
      if (sub.name != subcommand_) continue;
      for (const OptionDef& opt : sub.options) {
        if (opt.id == id) return &opt;
      }
    }
    return nullptr;
  }

  void missing(const std::string& id) {
    if (failure_) return;
    failure_ = usage_error(def_, program_, "", CliErrorKind::MissingRequiredArgument,
                           "the following required argument was not provided: " + id);
  }

  SubcommandMatches& matches_;
  const CommandDef& def_;
  std::string_view program_;
  std::string_view subcommand_;
  std::optional<CliError> failure_;
};

// Python and TypeScript share one reading step.
template <class Record>
Record read_language_args(RecordReader& r) {
  Record record;
  record.input = r.path("input");
  record.output = r.path("output");
  record.package_name = r.optional_text("package_name");
  record.force = r.flag("force");
  record.dry_run = r.flag("dry_run");
  record.json = r.flag("json");
  return record;
}

GenerateArgs read_generate_args(RecordReader& r) {
  GenerateArgs record;
  record.config = r.optional_path("config");
  record.input = r.optional_path("input");
  record.output = r.optional_path("output");
  record.force = r.flag("force");
  record.dry_run = r.flag("dry_run");
  record.json = r.flag("json");
  record.no_post_emit_hook = r.flag("no_post_emit_hook");
  return record;
}

InitArgs read_init_args(RecordReader& r) {
  InitArgs record;
  record.into = r.optional_path("into");
  return record;
}

CheckArgs read_check_args(RecordReader& r) {
  CheckArgs record;
  record.config = r.optional_path("config");
  record.input = r.optional_path("input");
  record.json = r.flag("json");
  return record;
}

PrintIrArgs read_print_ir_args(RecordReader& r) {
  PrintIrArgs record;
  record.config = r.optional_path("config");
  record.input = r.optional_path("input");
  record.format = r.ir_format("format");
  return record;
}

std::optional<CliCommand> read_command(const std::string& name, RecordReader& r) {
  if (name == "python") return read_language_args<PythonArgs>(r);
  if (name == "typescript") return read_language_args<TypescriptArgs>(r);
  if (name == "generate") return read_generate_args(r);
  if (name == "init") return read_init_args(r);
  if (name == "check") return read_check_args(r);
  if (name == "print-ir") return read_print_ir_args(r);
  return std::nullopt;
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
  def.subcommands.push_back(
      language_subcommand("python", "Generate a Python (Pydantic v2 + httpx) client",
                          "PythonArgs",
                          "Package name for the nested package directory (default: the spec's "
                          "title, snake_cased)"));
  def.subcommands.push_back(language_subcommand(
      "typescript", "Generate a TypeScript (types + fetch) client", "TypescriptArgs",
      "Package name for package.json (default: the spec's title, kebab-cased)"));
  def.subcommands.push_back(generate_subcommand());
  def.subcommands.push_back(init_subcommand());
  def.subcommands.push_back(check_subcommand());
  def.subcommands.push_back(print_ir_subcommand());
  return def;
}

Expected<Cli, CliError> read_cli(ArgMatches&& matches, const CommandDef& def,
                                 std::string_view program) {
  if (!matches.subcommand) {
    return unexpected(usage_error(def, program, "", CliErrorKind::MissingSubcommand,
                                  "a subcommand is required but one was not provided"));
  }
  auto [name, sub_matches] = std::move(*matches.subcommand);
  matches.subcommand.reset();
  RecordReader reader(sub_matches, def, program, name);
  std::optional<CliCommand> command = read_command(name, reader);
  if (!command) {
    return unexpected(usage_error(def, program, "", CliErrorKind::InvalidSubcommand,
                                  "the subcommand '" + utf8::lossy(name) + "' wasn't recognized"));
  }
  if (std::optional<CliError> failure = reader.take_failure()) {
    return unexpected(std::move(*failure));
  }
  return Cli{std::move(*command)};
}

ParseOutcome parse_command_line(const std::vector<std::string>& args, std::string_view program) {
  const CommandDef def = cli_definition();
  Expected<ArgMatches, CliError> matches = parse_args(def, args, program);
  if (!matches) return unexpected(std::move(matches).error());
  return read_cli(std::move(matches).value(), def, program);
}

}  // namespace quillmere
