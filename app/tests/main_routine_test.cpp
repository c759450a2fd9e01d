// The main routine: streams and exit codes, through the built program and
// through the step that turns a subcommand's result into lines and a code.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lib/main_routine.h"
#include "support/run_binary.h"

namespace quillmere {
namespace {

// Renders arguments as [a][b] so a failing case names its argument list. An empty argument stays
// visible as [].
std::string describe(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += "[" + a + "]";
  return text;
}

// With no arguments, help goes to standard error with exit 2, standard output stays empty, and no
// "error:" prefix is added.
TEST(MainRoutine, NoArgumentsPrintsHelpOnStandardErrorWithExitTwo) {
  const BinaryRun run = run_quillmere({});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("Usage: quillmere <COMMAND>"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("print-ir"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("error:"), std::string::npos) << run.err;
}

// Every form of help or version request counts as success: the long and short flags, the help
// subcommand with or without a name, and per-subcommand help. Each prints only on standard output
// and exits 0.
TEST(MainRoutine, HelpAndVersionPrintOnStandardOutputWithExitZero) {
  const struct {
    std::vector<std::string> args;
    std::string contains;
  } cases[] = {
      {{"--version"}, "quillmere 0.1.0-rc.6\n"},
      {{"-V"}, "quillmere 0.1.0-rc.6\n"},
      {{"--help"}, "Usage: quillmere <COMMAND>"},
      {{"help"}, "Usage: quillmere <COMMAND>"},
      {{"help", "check"}, "Usage: quillmere check [OPTIONS]"},
      {{"python", "-h"}, "Usage: quillmere python [OPTIONS] --input <INPUT> --output <OUTPUT>"},
      {{"print-ir", "--help"}, "[possible values: json]"},
  };
  for (const auto& c : cases) {
    const BinaryRun run = run_quillmere(c.args);
    EXPECT_EQ(run.exit_code, 0) << describe(c.args);
    EXPECT_EQ(run.err, "") << describe(c.args);
    EXPECT_NE(run.out.find(c.contains), std::string::npos) << describe(c.args) << "\n" << run.out;
  }
  // This checks the whole version output exactly, not just that it contains the expected text.
  EXPECT_EQ(run_quillmere({"--version"}).out, "quillmere 0.1.0-rc.6\n");
}

// Usage errors exit 2 with nothing on standard output. Standard error must begin with "error: "
// and end with the --help hint.
TEST(MainRoutine, UsageErrorsPrintOnStandardErrorWithExitTwo) {
  const struct {
    std::vector<std::string> args;
    std::string contains;
  } cases[] = {
      {{"check", "-V"}, "unexpected argument '-V' found"},
      {{"chek"}, "tip: a similar subcommand exists: 'check'"},
      {{"print-ir", "--fromat", "json"}, "tip: a similar argument exists: '--format'"},
      {{"--json", "check"}, "unexpected argument '--json' found"},
      {{"python", "-i", "spec.yaml"}, "--output <OUTPUT>"},
      {{"python", "--input=", "-o", "out"}, "a value is required for '--input <INPUT>'"},
      {{"print-ir", "--format", "yaml"}, "[possible values: json]"},
      {{"check", "--json", "--json"}, "cannot be used multiple times"},
      {{"check", "--json=true"}, "unexpected value 'true' for '--json'"},
  };
  for (const auto& c : cases) {
    const BinaryRun run = run_quillmere(c.args);
    EXPECT_EQ(run.exit_code, 2) << describe(c.args);
    EXPECT_EQ(run.out, "") << describe(c.args);
    // rfind starting at position 0 can only match at the start, so a result of 0 means the text
    // begins with "error: ".
    EXPECT_EQ(run.err.rfind("error: ", 0), 0u) << describe(c.args) << "\n" << run.err;
    EXPECT_NE(run.err.find(c.contains), std::string::npos) << describe(c.args) << "\n" << run.err;
    EXPECT_TRUE(run.err.ends_with("For more information, try '--help'.\n"))
        << describe(c.args) << "\n" << run.err;
  }
}

// Both possible results must leave one line on standard error and nothing on standard output. The
// branch picks the expected exit code from the message.
TEST(MainRoutine, FailingSubcommandPrintsOneErrorLine) {
  // The spec file does not exist: a road that is not built yet answers with
  // its own message (exit 1); a built one with the I/O error (exit 3).
  const BinaryRun run = run_quillmere({"check", "--input", "/nonexistent/quillmere/spec.yaml"});
  EXPECT_EQ(run.out, "");
  ASSERT_EQ(run.err.rfind("error: ", 0), 0u) << run.err;
  ASSERT_TRUE(run.err.ends_with("\n")) << run.err;
  // The first newline must be the last character, so the message is a single line.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  if (run.err.find("not available") != std::string::npos) {
    EXPECT_EQ(run.exit_code, 1) << run.err;
  } else {
    EXPECT_EQ(run.exit_code, 3) << run.err;
    EXPECT_EQ(run.err.rfind("error: I/O error at /nonexistent/quillmere/spec.yaml: ", 0), 0u)
        << run.err;
  }
}

// finish_run's text on a temporary stream.
struct Finished {
  int exit_code;
  std::string err;
};

// Runs finish_run against a temporary file so its output can be read back. rewind is needed
// because the writes leave the position at the end. The loop reads 4096-byte chunks until fread
// returns 0. A code of -1 reports that tmpfile failed, a code no case expects.
Finished finish(const Result<Outcome>& outcome) {
  std::FILE* err = std::tmpfile();
  if (err == nullptr) return {-1, "tmpfile failed"};
  const int code = finish_run(outcome, err);
  std::rewind(err);
  std::string text;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, err)) > 0) text.append(buf, n);
  std::fclose(err);
  return {code, text};
}

// Written, deleted and unchanged files and warnings print nothing and exit 0. An empty Outcome
// also exits 0.
TEST(FinishRun, OutcomeWithoutBlockedFilesIsSilentSuccess) {
  Outcome outcome;
  outcome.written = {"a.py"};
  outcome.deleted = {"old.py"};
  outcome.unchanged = {"b.py"};
  outcome.warnings = {"something odd"};
  const Finished f = finish(outcome);
  EXPECT_EQ(f.exit_code, 0);
  EXPECT_EQ(f.err, "");
  EXPECT_EQ(finish(Outcome{}).exit_code, 0);
}

// Only blocked files cause output. They are listed in the given order under one header, each
// prefixed "  ! ", with exit code 1.
TEST(FinishRun, BlockedFilesAreListedInOrderWithExitOne) {
  Outcome outcome;
  outcome.written = {"x.py"};
  outcome.blocked = {"pets/models.py", "out/src/index.ts"};
  const Finished f = finish(outcome);
  EXPECT_EQ(f.exit_code, 1);
  EXPECT_EQ(f.err,
            "error: refusing to overwrite hand-edited files (use --force):\n"
            "  ! pets/models.py\n"
            "  ! out/src/index.ts\n");
}

// Each error prints "error: " followed by display(). I/O and YAML errors exit 3, an invalid config
// exits 2, and every other listed kind exits 1.
TEST(FinishRun, ErrorsPrintTheirMessageAndExitWithTheirCode) {
  const struct {
    CoreError error;
    int exit_code;
  } cases[] = {
      {CoreError::io("spec.yaml", "No such file or directory"), 3},
      {CoreError::yaml("spec.yaml", "bad indentation"), 3},
      {CoreError::remote_ref("https://example.com/a.yaml"), 1},
      {CoreError::unsupported_version("2.0"), 1},
      {CoreError::input_command_failed("gen spec", 2, "boom"), 1},
      {CoreError::invalid_spec("#/paths", "must be an object"), 1},
      {CoreError::invalid_config("no targets"), 2},
      {CoreError::message("lock timed out"), 1},
  };
  for (const auto& c : cases) {
    const Finished f = finish(c.error);
    EXPECT_EQ(f.exit_code, c.exit_code) << c.error.display();
    EXPECT_EQ(f.err, "error: " + c.error.display() + "\n");
  }
  // Pins the exact display() text of an I/O error, which the subcommand test above also matches.
  EXPECT_EQ(finish(CoreError::io("spec.yaml", "No such file or directory")).err,
            "error: I/O error at spec.yaml: No such file or directory\n");
}

}  // namespace
}  // namespace quillmere
