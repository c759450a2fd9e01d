#pragma once
// A small command-line parser: a command definition (subcommands with their
// options) is matched against the arguments into per-subcommand values, and
// help, version and usage errors come back as one error value that knows
// where its text goes and which exit code ends the run.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "quillmere/core/result.h"

namespace quillmere {

enum class ValueKind : unsigned char {
  Path,   // one non-empty value, handed on as a filesystem path
  Text,   // one value that must be valid UTF-8; may be empty
  Flag,   // no value; reads true when given, false when absent
  Choice  // one value out of `possible_values`
};

struct OptionDef {
  std::string id;         // the record field it fills, e.g. "package_name"
  std::string long_name;  // without the leading "--", e.g. "package-name"
  char short_name = 0;    // 0 when the option has no short letter
  std::string value_name;
  ValueKind kind = ValueKind::Flag;
  bool required = false;
  std::optional<std::string> default_value;
  std::string help;
  std::vector<std::string> possible_values;  // for ValueKind::Choice
};

// A named set of options; groups place no constraint on their members.
struct GroupDef {
  std::string id;
  std::vector<std::string> members;  // option ids
  bool required = false;
  bool multiple = true;
};

struct SubcommandDef {
  std::string name;
  std::string about;
  std::vector<GroupDef> groups;
  std::vector<OptionDef> options;
};

struct CommandDef {
  std::string name;
  std::string version;
  std::string about;
  bool subcommand_required = false;
  // With no arguments at all, show the help as a usage error.
  bool arg_required_else_help = false;
  std::vector<GroupDef> groups;
  std::vector<SubcommandDef> subcommands;
};

enum class CliErrorKind : unsigned char {
  DisplayHelp,
  DisplayVersion,
  DisplayHelpOnMissingArgumentOrSubcommand,
  MissingSubcommand,
  InvalidSubcommand,
  UnknownArgument,
  MissingRequiredArgument,
  InvalidValue,
  EmptyValue,
  InvalidUtf8,
  ArgumentConflict,  // an option or flag given more than once
  TooManyValues,     // a value attached to a flag
};

// Ends the run before any subcommand runs: help and version requests as
// well as usage errors.  `text` is complete, line end included.
struct CliError {
  CliErrorKind kind;
  std::string text;

  // Help and version requests print on standard output and end with 0;
  // every other kind prints on standard error and ends with 2.
  bool use_stdout() const {
    return kind == CliErrorKind::DisplayHelp || kind == CliErrorKind::DisplayVersion;
  }
  int exit_code() const { return use_stdout() ? 0 : 2; }
};

// One option's value in a subcommand's matches: a flag's bool or the raw
// text of a value.
using MatchValue = std::variant<bool, std::string>;

struct SubcommandMatches {
  std::map<std::string, MatchValue> values;  // by option id

  // Removes and returns the value of `id`, if any.
  std::optional<MatchValue> take(const std::string& id);
};

struct ArgMatches {
  // The chosen subcommand's name and its own matches.
  std::optional<std::pair<std::string, SubcommandMatches>> subcommand;
};

// Matches `args` (the program name not included) against `def`.  Defaults
// are filled in: absent flags read false, absent options with a default
// value read that value.  `program` is the name shown in usage lines.
[[nodiscard]] Expected<ArgMatches, CliError> parse_args(const CommandDef& def,
                                                        const std::vector<std::string>& args,
                                                        std::string_view program);

// Formats a usage error against the definition: "error: ", `what`, the
// usage of `subcommand` (the top level when empty) and a pointer to --help.
CliError usage_error(const CommandDef& def, std::string_view program, std::string_view subcommand,
                     CliErrorKind kind, std::string_view what);

// The invalid-value error of a Choice option, listing its possible values.
CliError invalid_choice_error(const CommandDef& def, std::string_view program,
                              std::string_view subcommand, const OptionDef& opt,
                              std::string_view value);

std::string render_help(const CommandDef& def, std::string_view program);
std::string render_subcommand_help(const SubcommandDef& sub, std::string_view program);

// Optimal string alignment distance (edits, with adjacent transpositions
// counted as one).
std::size_t edit_distance(std::string_view a, std::string_view b);

// The candidate most like `typed`, when one is close enough to suggest.
std::optional<std::string> closest_match(std::string_view typed,
                                         const std::vector<std::string>& candidates);

}  // namespace quillmere
