// The command line: what each accepted command line reads into, and how
// help, version and every refusal come back.
#include <gtest/gtest.h>

#include "quillmere/core/utf8.h"

#include <string>
#include <vector>

#include "cli/command_line.h"

namespace quillmere {
namespace {

using Args = std::vector<std::string>;

// Brackets each argument so empty values and spaces show in failure messages: {"-i", ""} prints as
// [-i][].
std::string describe(const Args& args) {
  std::string text;
  for (const std::string& a : args) text += "[" + a + "]";
  return text;
}

// Only the two required paths are set; every other field keeps its default.
PythonArgs python_args(std::string input, std::string output) {
  PythonArgs a;
  a.input = std::move(input);
  a.output = std::move(output);
  return a;
}

TEST(CliParse, AcceptedCommandLinesReadIntoTheirRecords) {
  PythonArgs py_full = python_args("spec.yaml", "out");
  py_full.package_name = "pets";
  py_full.force = py_full.dry_run = py_full.json = true;

  PythonArgs py_empty_name = python_args("spec.yaml", "out");
  // An explicitly empty package name is present but empty, which differs from the absent value
  // that an omitted option gives.
  py_empty_name.package_name = "";

  PythonArgs py_dash = python_args("-", "out");

  TypescriptArgs ts;
  ts.input = "api.json";
  ts.output = "client";
  ts.package_name = "@acme/pets";
  ts.dry_run = true;

  GenerateArgs gen_flags;
  gen_flags.no_post_emit_hook = gen_flags.dry_run = gen_flags.force = gen_flags.json = true;

  GenerateArgs gen_paths;
  gen_paths.config = "quillmere.toml";
  gen_paths.input = "spec.yaml";
  gen_paths.output = "out dir";

  InitArgs init_into;
  init_into.into = "pyproject.toml";

  CheckArgs check_json;
  check_json.json = true;

  CheckArgs check_paths;
  check_paths.config = "cfg/quillmere.toml";
  check_paths.input = "spec.yaml";

  PrintIrArgs print_ir_paths;
  print_ir_paths.config = "c.toml";
  print_ir_paths.input = "s.yaml";

  // Every accepted spelling of the same options must read into an equal record. That covers long
  // or short names, values after a space, after "=" or attached to the short name, any option
  // order, and a trailing "--".
  const struct {
    Args args;
    CliCommand expected;
  } cases[] = {
      {{"python", "--input", "spec.yaml", "--output", "out"}, python_args("spec.yaml", "out")},
      {{"python", "-i", "spec.yaml", "-o", "out"}, python_args("spec.yaml", "out")},
      {{"python", "--input=spec.yaml", "--output=out"}, python_args("spec.yaml", "out")},
      {{"python", "-ispec.yaml", "-oout"}, python_args("spec.yaml", "out")},
      {{"python", "-i=spec.yaml", "-o=out"}, python_args("spec.yaml", "out")},
      {{"python", "-o", "out", "-i", "spec.yaml"}, python_args("spec.yaml", "out")},
      {{"python", "-i", "spec.yaml", "-o", "out", "--package-name", "pets", "--force",
        "--dry-run", "--json"},
       py_full},
      {{"python", "-i", "spec.yaml", "-o", "out", "--package-name="}, py_empty_name},
      {{"python", "-i", "spec.yaml", "-o", "out", "--package-name", ""}, py_empty_name},
      {{"python", "-i", "-", "-o", "out"}, py_dash},
      {{"python", "-i", "spec.yaml", "-o", "out", "--"}, python_args("spec.yaml", "out")},
      {{"typescript", "--input", "api.json", "-o", "client", "--package-name", "@acme/pets",
        "--dry-run"},
       ts},
      {{"generate"}, GenerateArgs{}},
      {{"generate", "--no-post-emit-hook", "--dry-run", "--force", "--json"}, gen_flags},
      {{"generate", "-c", "quillmere.toml", "-i", "spec.yaml", "-o", "out dir"}, gen_paths},
      {{"init"}, InitArgs{}},
      {{"init", "--into", "pyproject.toml"}, init_into},
      {{"init", "--into=pyproject.toml"}, init_into},
      {{"check"}, CheckArgs{}},
      {{"check", "--json"}, check_json},
      {{"check", "-c", "cfg/quillmere.toml", "--input", "spec.yaml"}, check_paths},
      {{"print-ir"}, PrintIrArgs{}},
      {{"print-ir", "--format", "json"}, PrintIrArgs{}},
      {{"print-ir", "--format=json"}, PrintIrArgs{}},
      {{"print-ir", "-c", "c.toml", "-i", "s.yaml"}, print_ir_paths},
  };
  for (const auto& c : cases) {
    const ParseOutcome parsed = parse_command_line(c.args);
    // ASSERT stops at the first command line that fails to parse and prints that line and its
    // error text.
    ASSERT_TRUE(parsed.has_value()) << describe(c.args) << "\n" << parsed.error().text;
    // Compares the whole command variant, so reading into a different subcommand type fails too.
    EXPECT_EQ(parsed->subcommand, c.expected) << describe(c.args);
  }
}

TEST(CliParse, OptionalPathsAndFlagsAreAbsentOrFalseUnlessGiven) {
  // Only --json is given, so the optional paths must be absent rather than empty.
  const ParseOutcome parsed = parse_command_line({"check", "--json"});
  ASSERT_TRUE(parsed.has_value());
  const CheckArgs& check = std::get<CheckArgs>(parsed->subcommand);
  EXPECT_TRUE(check.json);
  EXPECT_FALSE(check.config.has_value());
  EXPECT_FALSE(check.input.has_value());

  const ParseOutcome py = parse_command_line({"python", "-i", "a", "-o", "b"});
  ASSERT_TRUE(py.has_value());
  // With no --package-name at all, the field is absent, unlike the empty-name cases above.
  EXPECT_FALSE(std::get<PythonArgs>(py->subcommand).package_name.has_value());
}

// Help and version come back as errors of a display kind that go to standard output with exit code
// 0. Each case checks only a fragment of the text.
TEST(CliParse, HelpAndVersionGoToStandardOutputWithExitZero) {
  const struct {
    Args args;
    CliErrorKind kind;
    std::string contains;
  } cases[] = {
      {{"--help"}, CliErrorKind::DisplayHelp, "Usage: quillmere <COMMAND>"},
      {{"-h"}, CliErrorKind::DisplayHelp, "Commands:\n  python "},
      {{"help"}, CliErrorKind::DisplayHelp, "OpenAPI 3.1 client generator"},
      {{"help", "help"}, CliErrorKind::DisplayHelp, "Usage: quillmere <COMMAND>"},
      {{"help", "python"}, CliErrorKind::DisplayHelp,
       "Usage: quillmere python [OPTIONS] --input <INPUT> --output <OUTPUT>"},
      {{"help", "print-ir"}, CliErrorKind::DisplayHelp, "--format <FORMAT>"},
      {{"python", "--help"}, CliErrorKind::DisplayHelp, "Generate a Python (Pydantic v2 + httpx)"},
      {{"typescript", "-h"}, CliErrorKind::DisplayHelp, "(default: the spec's title, kebab-cased)"},
      {{"generate", "-h"}, CliErrorKind::DisplayHelp, "--no-post-emit-hook"},
      {{"init", "--help"}, CliErrorKind::DisplayHelp, "--into <INTO>"},
      // Help before a missing required option still shows the help.
      {{"python", "-i", "spec.yaml", "--help"}, CliErrorKind::DisplayHelp, "--package-name"},
      {{"--version"}, CliErrorKind::DisplayVersion, "quillmere 0.1.0-rc.6\n"},
      {{"-V"}, CliErrorKind::DisplayVersion, "quillmere 0.1.0-rc.6\n"},
  };
  for (const auto& c : cases) {
    const ParseOutcome parsed = parse_command_line(c.args);
    ASSERT_FALSE(parsed.has_value()) << describe(c.args);
    EXPECT_EQ(parsed.error().kind, c.kind) << describe(c.args);
    // use_stdout and exit_code are derived from the error kind, so they are checked for every
    // display case.
    EXPECT_TRUE(parsed.error().use_stdout()) << describe(c.args);
    EXPECT_EQ(parsed.error().exit_code(), 0) << describe(c.args);
    EXPECT_NE(parsed.error().text.find(c.contains), std::string::npos)
        << describe(c.args) << "\n" << parsed.error().text;
  }
  // The version text is checked exactly: the name, one space, the version and a newline.
  EXPECT_EQ(parse_command_line({"--version"}).error().text, "quillmere 0.1.0-rc.6\n");
}

// Each item is searched from the previous match onward, which checks the order of the options
// without fixing their layout or spacing.
TEST(CliParse, SubcommandHelpListsOptionsInDefinitionOrder) {
  const std::string help = parse_command_line({"help", "generate"}).error().text;
  const char* in_order[] = {"-c, --config <CONFIG>", "-i, --input <INPUT>",
                            "-o, --output <OUTPUT>", "--force", "--dry-run", "--json",
                            "--no-post-emit-hook", "-h, --help"};
  std::size_t at = 0;
  for (const char* item : in_order) {
    const std::size_t found = help.find(item, at);
    ASSERT_NE(found, std::string::npos) << item << "\n" << help;
    at = found;
  }
  // A flag's value name is never shown.
  EXPECT_EQ(help.find("<JSON>"), std::string::npos);
  EXPECT_EQ(help.find("<FORCE>"), std::string::npos);

  const std::string top = parse_command_line({"-h"}).error().text;
  std::size_t pos = 0;
  for (const char* sub : {"python", "typescript", "generate", "init", "check", "print-ir"}) {
    // The newline and two spaces tie each match to the start of an indented listing line, so a
    // name that also occurs in other text does not count.
    const std::size_t found = top.find(std::string("\n  ") + sub + " ", pos);
    ASSERT_NE(found, std::string::npos) << sub << "\n" << top;
    pos = found;
  }
}

// Every usage error must go to standard error with exit code 2, start with "error: ", and end with
// the pointer to --help.
TEST(CliParse, UsageErrorsGoToStandardErrorWithExitTwo) {
  const struct {
    Args args;
    CliErrorKind kind;
    std::string contains;
  } cases[] = {
      // Version only at the top level.
      {{"check", "-V"}, CliErrorKind::UnknownArgument, "unexpected argument '-V' found"},
      {{"python", "--version"}, CliErrorKind::UnknownArgument,
       "unexpected argument '--version' found"},
      // No option is global.
      {{"--json", "check"}, CliErrorKind::UnknownArgument,
       "'--json' is an option of a subcommand; write it after the subcommand's name"},
      {{"-i", "spec.yaml", "check"}, CliErrorKind::UnknownArgument, "unexpected argument '-i'"},
      // Unknown subcommands, with a suggestion when one is close.
      {{"chek"}, CliErrorKind::InvalidSubcommand,
       "unrecognized subcommand 'chek'\n\n  tip: a similar subcommand exists: 'check'"},
      {{"pyhton"}, CliErrorKind::InvalidSubcommand, "a similar subcommand exists: 'python'"},
      {{"print_ir"}, CliErrorKind::InvalidSubcommand, "a similar subcommand exists: 'print-ir'"},
      {{"gen"}, CliErrorKind::InvalidSubcommand, "a similar subcommand exists: 'generate'"},
      {{"help", "typscript"}, CliErrorKind::InvalidSubcommand,
       "a similar subcommand exists: 'typescript'"},
      {{"help", "python", "extra"}, CliErrorKind::UnknownArgument, "unexpected argument 'extra'"},
      // Unknown options, with a suggestion when one is close.
      {{"check", "--jsn"}, CliErrorKind::UnknownArgument,
       "unexpected argument '--jsn' found\n\n  tip: a similar argument exists: '--json'"},
      {{"generate", "--dry"}, CliErrorKind::UnknownArgument,
       "similar argument exists: '--dry-run'"},
      {{"python", "-i", "a", "-o", "b", "--package_name", "x"}, CliErrorKind::UnknownArgument,
       "similar argument exists: '--package-name'"},
      {{"python", "-i", "a", "-o", "b", "--no-post-emit-hook"}, CliErrorKind::UnknownArgument,
       "unexpected argument '--no-post-emit-hook' found"},
      {{"check", "-x"}, CliErrorKind::UnknownArgument, "unexpected argument '-x' found"},
      {{"check", "-o", "out"}, CliErrorKind::UnknownArgument, "unexpected argument '-o' found"},
      {{"init", "--package-name", "x"}, CliErrorKind::UnknownArgument, "'--package-name'"},
      {{"check", "spec.yaml"}, CliErrorKind::UnknownArgument,
       "unexpected argument 'spec.yaml' found"},
      {{"check", "--", "spec.yaml"}, CliErrorKind::UnknownArgument, "'spec.yaml'"},
      // Options without required values.
      {{"python", "--input", "spec.yaml"}, CliErrorKind::MissingRequiredArgument,
       "the following required arguments were not provided:\n  --output <OUTPUT>"},
      {{"python", "-o", "out"}, CliErrorKind::MissingRequiredArgument, "\n  --input <INPUT>"},
      {{"typescript"}, CliErrorKind::MissingRequiredArgument,
       "not provided:\n  --input <INPUT>\n  --output <OUTPUT>"},
      {{"python", "-o", "out", "-i"}, CliErrorKind::InvalidValue,
       "a value is required for '--input <INPUT>' but none was supplied"},
      {{"python", "-i", "--output", "out"}, CliErrorKind::InvalidValue,
       "a value is required for '--input <INPUT>'"},
      {{"print-ir", "--format"}, CliErrorKind::InvalidValue,
       "a value is required for '--format <FORMAT>'"},
      // Empty paths are refused; the empty package name is not (above).
      {{"python", "--input", "", "-o", "out"}, CliErrorKind::EmptyValue,
       "a value is required for '--input <INPUT>' but none was supplied"},
      {{"python", "--input=", "-o", "out"}, CliErrorKind::EmptyValue, "'--input <INPUT>'"},
      {{"python", "-i=", "-o", "out"}, CliErrorKind::EmptyValue, "'--input <INPUT>'"},
      {{"generate", "--output", ""}, CliErrorKind::EmptyValue, "'--output <OUTPUT>'"},
      {{"init", "--into="}, CliErrorKind::EmptyValue, "'--into <INTO>'"},
      {{"check", "-c", ""}, CliErrorKind::EmptyValue, "'--config <CONFIG>'"},
      // Repeats.
      {{"check", "--json", "--json"}, CliErrorKind::ArgumentConflict,
       "the argument '--json' cannot be used multiple times"},
      {{"python", "-i", "a", "-i", "b", "-o", "out"}, CliErrorKind::ArgumentConflict,
       "the argument '--input <INPUT>' cannot be used multiple times"},
      {{"python", "-i", "a", "--input=a", "-o", "out"}, CliErrorKind::ArgumentConflict,
       "'--input <INPUT>' cannot be used multiple times"},
      {{"print-ir", "--format", "json", "--format", "json"}, CliErrorKind::ArgumentConflict,
       "'--format <FORMAT>'"},
      // A value attached to a flag.
      {{"check", "--json=true"}, CliErrorKind::TooManyValues,
       "unexpected value 'true' for '--json' found; no more were expected"},
      {{"generate", "--force="}, CliErrorKind::TooManyValues, "unexpected value '' for '--force'"},
      {{"--help=yes"}, CliErrorKind::TooManyValues, "unexpected value 'yes' for '--help'"},
      // The one format.
      {{"print-ir", "--format", "yaml"}, CliErrorKind::InvalidValue,
       "invalid value 'yaml' for '--format <FORMAT>'\n  [possible values: json]"},
      {{"print-ir", "--format=JSON"}, CliErrorKind::InvalidValue,
       "invalid value 'JSON' for '--format <FORMAT>'\n  [possible values: json]"},
      {{"print-ir", "--format="}, CliErrorKind::InvalidValue, "invalid value '' for '--format"},
      // Invalid UTF-8 in a text value; shown lossily in messages.
      {{"python", "-i", "a", "-o", "b", "--package-name", "pet\xff"}, CliErrorKind::InvalidUtf8,
       "invalid UTF-8"},
      {{"print-ir", "--format", "js\xc3"}, CliErrorKind::InvalidValue,
       "invalid value 'js\xEF\xBF\xBD'"},
      {{"\xff"}, CliErrorKind::InvalidSubcommand, "unrecognized subcommand '\xEF\xBF\xBD'"},
      // No subcommand at all after an explicit argument.
      {{"--"}, CliErrorKind::MissingSubcommand, "a subcommand is required"},
  };
  // The checks below apply to every case, so the message layout holds for all error kinds alike.
  for (const auto& c : cases) {
    const ParseOutcome parsed = parse_command_line(c.args);
    ASSERT_FALSE(parsed.has_value()) << describe(c.args);
    const CliError& e = parsed.error();
    EXPECT_EQ(e.kind, c.kind) << describe(c.args) << "\n" << e.text;
    EXPECT_FALSE(e.use_stdout()) << describe(c.args);
    EXPECT_EQ(e.exit_code(), 2) << describe(c.args);
    EXPECT_EQ(e.text.rfind("error: ", 0), 0u) << describe(c.args) << "\n" << e.text;
    EXPECT_NE(e.text.find(c.contains), std::string::npos) << describe(c.args) << "\n" << e.text;
    EXPECT_TRUE(e.text.ends_with("\n\nFor more information, try '--help'.\n"))
        << describe(c.args) << "\n" << e.text;
  }
}

TEST(CliParse, UsageErrorShowsTheSubcommandUsage) {
  // The full layout is the error line, the missing option, a blank line, the subcommand's usage
  // line, a blank line and the hint.
  EXPECT_EQ(parse_command_line({"python", "--input", "spec.yaml"}).error().text,
            "error: the following required arguments were not provided:\n"
            "  --output <OUTPUT>\n"
            "\n"
            "Usage: quillmere python [OPTIONS] --input <INPUT> --output <OUTPUT>\n"
            "\n"
            "For more information, try '--help'.\n");
  // The second argument replaces the program name shown in the usage line, here "qm".
  EXPECT_EQ(parse_command_line({"chek"}, "qm").error().text,
            "error: unrecognized subcommand 'chek'\n"
            "\n"
            "  tip: a similar subcommand exists: 'check'\n"
            "\n"
            "Usage: qm <COMMAND>\n"
            "\n"
            "For more information, try '--help'.\n");
}

// An empty command line shows the full help text but counts as a usage error: standard error and
// exit code 2.
TEST(CliParse, NoArgumentsShowsTheHelpAsAUsageError) {
  const ParseOutcome parsed = parse_command_line({});
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error().kind, CliErrorKind::DisplayHelpOnMissingArgumentOrSubcommand);
  EXPECT_FALSE(parsed.error().use_stdout());
  EXPECT_EQ(parsed.error().exit_code(), 2);
  // The text is identical to what --help prints; only the kind, the stream and the exit code
  // differ.
  EXPECT_EQ(parsed.error().text, parse_command_line({"--help"}).error().text);
}

TEST(CliParse, DefinitionCarriesEveryOptionInOrder) {
  const CommandDef def = cli_definition();
  EXPECT_EQ(def.name, "quillmere");
  EXPECT_EQ(def.version, "0.1.0-rc.6");
  EXPECT_EQ(def.about, "OpenAPI 3.1 client generator");
  EXPECT_TRUE(def.subcommand_required);
  // A subcommand is required, and with no arguments at all the help is shown instead of a bare
  // error.
  EXPECT_TRUE(def.arg_required_else_help);

  // name: each option as "long/short/VALUE/required", in order.
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"python",
       {"input/i/INPUT/req", "output/o/OUTPUT/req", "package-name/-/PACKAGE_NAME/opt",
        "force/-/FORCE/opt", "dry-run/-/DRY_RUN/opt", "json/-/JSON/opt"}},
      {"typescript",
       {"input/i/INPUT/req", "output/o/OUTPUT/req", "package-name/-/PACKAGE_NAME/opt",
        "force/-/FORCE/opt", "dry-run/-/DRY_RUN/opt", "json/-/JSON/opt"}},
      {"generate",
       {"config/c/CONFIG/opt", "input/i/INPUT/opt", "output/o/OUTPUT/opt", "force/-/FORCE/opt",
        "dry-run/-/DRY_RUN/opt", "json/-/JSON/opt", "no-post-emit-hook/-/NO_POST_EMIT_HOOK/opt"}},
      {"init", {"into/-/INTO/opt"}},
      {"check", {"config/c/CONFIG/opt", "input/i/INPUT/opt", "json/-/JSON/opt"}},
      {"print-ir", {"config/c/CONFIG/opt", "input/i/INPUT/opt", "format/-/FORMAT/opt"}},
  };
  // The expected group ids, one per subcommand in definition order.
  const char* groups[] = {"PythonArgs", "TypescriptArgs", "GenerateArgs",
                          "InitArgs",   "CheckArgs",      "PrintIrArgs"};
  ASSERT_EQ(def.subcommands.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const SubcommandDef& sub = def.subcommands[i];
    EXPECT_EQ(sub.name, expected[i].first);
    std::vector<std::string> got;
    std::vector<std::string> ids;
    for (const OptionDef& opt : sub.options) {
      // A short name of 0 means none and is written as "-".
      got.push_back(opt.long_name + "/" + (opt.short_name ? std::string(1, opt.short_name) : "-") +
                    "/" + opt.value_name + "/" + (opt.required ? "req" : "opt"));
      ids.push_back(opt.id);
      // The long name is the id with "_" written as "-".
      std::string from_id = opt.id;
      for (char& ch : from_id) ch = ch == '_' ? '-' : ch;
      EXPECT_EQ(opt.long_name, from_id);
    }
    EXPECT_EQ(got, expected[i].second) << sub.name;
    // Each subcommand has exactly one group, holding every option id in definition order, and the
    // group is not required.
    ASSERT_EQ(sub.groups.size(), 1u) << sub.name;
    EXPECT_EQ(sub.groups[0].id, groups[i]);
    EXPECT_EQ(sub.groups[0].members, ids) << sub.name;
    EXPECT_FALSE(sub.groups[0].required);
  }
  // Index 5 is print-ir and option 2 is --format. Its default "json" is the only possible value.
  const OptionDef& format = def.subcommands[5].options[2];
  EXPECT_EQ(format.kind, ValueKind::Choice);
  EXPECT_EQ(format.default_value, std::optional<std::string>("json"));
  EXPECT_EQ(format.possible_values, std::vector<std::string>{"json"});
  // The package name is free text, while init's --into is a path.
  EXPECT_EQ(def.subcommands[0].options[2].kind, ValueKind::Text);
  EXPECT_EQ(def.subcommands[3].options[0].kind, ValueKind::Path);
}

// read_cli is given hand-built matches directly, so it meets failures the parser would normally
// catch first.
TEST(ReadCli, FailuresOfTheReadingStep) {
  const CommandDef def = cli_definition();
  const auto read = [&](ArgMatches matches) { return read_cli(std::move(matches), def); };

  {
    // Matches with no subcommand at all are refused.
    const auto r = read(ArgMatches{});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, CliErrorKind::MissingSubcommand);
    EXPECT_NE(r.error().text.find("error: a subcommand is required but one was not provided\n"),
              std::string::npos);
  }
  {
    ArgMatches m;
    // A subcommand name the definition does not know is refused when read.
    m.subcommand.emplace("frobnicate", SubcommandMatches{});
    const auto r = read(std::move(m));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, CliErrorKind::InvalidSubcommand);
    EXPECT_NE(r.error().text.find("the subcommand 'frobnicate' wasn't recognized"),
              std::string::npos);
  }
  {
    // The first missing field in field order is the one named.
    ArgMatches m;
    // input, output and force are present. dry_run is the first required field still missing, so
    // it is named, and json, also missing, is not. package_name is optional and is not reported.
    m.subcommand.emplace("python", SubcommandMatches{{{"input", std::string("a")},
                                                      {"output", std::string("b")},
                                                      {"force", false}}});
    const auto r = read(std::move(m));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, CliErrorKind::MissingRequiredArgument);
    EXPECT_NE(r.error().text.find("the following required argument was not provided: dry_run\n"),
              std::string::npos)
        << r.error().text;
  }
  {
    ArgMatches m;
    // With no format entry, read_cli reports it missing; the default json is supplied only when
    // parsing a command line.
    m.subcommand.emplace("print-ir", SubcommandMatches{});
    const auto r = read(std::move(m));
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().text.find("not provided: format"), std::string::npos);
  }
  {
    // The format is matched here too, exactly.
    ArgMatches m;
    // The case differs from "json", and the choice is matched exactly, so it is refused.
    m.subcommand.emplace("print-ir", SubcommandMatches{{{"format", std::string("Json")}}});
    const auto r = read(std::move(m));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, CliErrorKind::InvalidValue);
    EXPECT_NE(r.error().text.find("invalid value 'Json' for '--format <FORMAT>'\n  [possible "
                                  "values: json]"),
              std::string::npos);
  }
  {
    ArgMatches m;
    // Every field of init is optional, so empty matches read into the default record.
    m.subcommand.emplace("init", SubcommandMatches{});
    const auto r = read(std::move(m));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->subcommand, CliCommand(InitArgs{}));
  }
}

// Each pair is also checked with its arguments swapped, so the distance must be symmetric.
TEST(CliSuggestions, EditDistanceAndClosestMatch) {
  const struct {
    std::string a, b;
    std::size_t distance;
  } distances[] = {
      {"", "", 0},       {"", "abc", 3},       {"check", "check", 0}, {"chek", "check", 1},
      {"pyhton", "python", 1}, {"kitten", "sitting", 3}, {"ab", "ba", 1},
  };
  for (const auto& d : distances) {
    EXPECT_EQ(edit_distance(d.a, d.b), d.distance) << d.a << " / " << d.b;
    EXPECT_EQ(edit_distance(d.b, d.a), d.distance) << d.b << " / " << d.a;
  }

  // "help" is among the candidates, as in the subcommand lookup.
  const std::vector<std::string> subs = {"python", "typescript", "generate", "init",
                                         "check",  "print-ir",   "help"};
  const struct {
    std::string typed;
    std::optional<std::string> suggestion;
  } cases[] = {
      {"chek", "check"},  {"checks", "check"}, {"int", "init"},     {"gen", "generate"},
      {"typescrpt", "typescript"}, {"printir", "print-ir"}, {"x", std::nullopt},
      {"zzzz", std::nullopt}, {"", std::nullopt}, {"completely-different", std::nullopt},
      {std::string(10000, 'c'), std::nullopt},
  };
  // An input too far from every candidate, as well as the empty string, gives no suggestion.
  for (const auto& c : cases) {
    EXPECT_EQ(closest_match(c.typed, subs), c.suggestion) << c.typed;
  }
}

TEST(CliUtf8, ValidityAndLossyText) {
  EXPECT_TRUE(utf8::valid(""));
  EXPECT_TRUE(utf8::valid("plain"));
  EXPECT_TRUE(utf8::valid("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"));
  // Each rejected case shows one rule of the encoding, as named in the trailing comment.
  EXPECT_FALSE(utf8::valid("\xC0\xAF"));          // overlong
  EXPECT_FALSE(utf8::valid("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(utf8::valid("\xF4\x90\x80\x80"));  // past U+10FFFF
  EXPECT_FALSE(utf8::valid("\xE2\x82"));          // truncated
  // The literal is split after "\xFF" because a hex escape takes every hex digit that follows, and
  // "b" is one.
  EXPECT_EQ(utf8::lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(utf8::lossy("caf\xC3\xA9"), "caf\xC3\xA9");
}

}  // namespace
}  // namespace quillmere
