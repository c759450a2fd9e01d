// `init`, and `check` / `print-ir` through a configuration, run as the
// built program.
#include <gtest/gtest.h>

#include "config_fixture.h"
#include "support/run_binary.h"

namespace quillmere {
namespace {

using testing::read_file;
using testing::ScratchDir;
using testing::write_file;
namespace fs = std::filesystem;

// One operation and one schema, matching kOk; tests write it wherever a configuration's input
// points.
constexpr std::string_view kSpec =
    "openapi: 3.1.0\n"
    "info: {title: Demo, version: '1'}\n"
    "paths:\n"
    "  /pets:\n"
    "    get:\n"
    "      operationId: listPets\n"
    "      responses:\n"
    "        '200':\n"
    "          description: ok\n"
    "          content:\n"
    "            application/json:\n"
    "              schema: {$ref: '#/components/schemas/Pet'}\n"
    "components:\n"
    "  schemas:\n"
    "    Pet: {type: object, properties: {name: {type: string}}}\n";

// Matching this stdout shows the spec was actually read through the configuration.
constexpr std::string_view kOk = "ok: 1 operations, 1 schemas\n";

// The steps share one directory and depend on order: each second run fails only because the first
// one wrote the file or key.
TEST(ConfigCli, InitWritesEachHost) {
  ScratchDir dir;
  BinaryRun first = run_quillmere({"init"}, dir.path().string());
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(first.out, "wrote quillmere.toml\n");
  EXPECT_EQ(first.err, "");
  // CheckAndPrintIrThroughTheScaffold relies on the scaffold's input naming openapi.yaml.
  EXPECT_TRUE(read_file(dir / "quillmere.toml").starts_with("input = \"openapi.yaml\"\n"));

  BinaryRun again = run_quillmere({"init"}, dir.path().string());
  // Refusing to overwrite is a configuration error, exit 2; I/O errors below exit 3.
  EXPECT_EQ(again.exit_code, 2);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err, "error: invalid configuration: quillmere.toml already exists\n");

  BinaryRun py = run_quillmere({"init", "--into", "py/pyproject.toml"}, dir.path().string());
  EXPECT_EQ(py.exit_code, 3);  // a missing directory is not created
  EXPECT_EQ(py.err, "error: I/O error at py/pyproject.toml: No such file or directory (os error 2)\n");
  fs::create_directory(dir / "py");
  py = run_quillmere({"init", "--into", "py/pyproject.toml"}, dir.path().string());
  EXPECT_EQ(py.exit_code, 0) << py.err;
  EXPECT_EQ(py.out, "wrote py/pyproject.toml\n");

  // An existing package.json is accepted: the first run adds a "quillmere" key, and a repeat run
  // refuses because that key exists.
  write_file(dir / "js/package.json", "{\"name\": \"demo\"}");
  BinaryRun js = run_quillmere({"init", "--into", "js/package.json"}, dir.path().string());
  EXPECT_EQ(js.exit_code, 0) << js.err;
  EXPECT_EQ(js.out, "wrote js/package.json\n");
  js = run_quillmere({"init", "--into", "js/package.json"}, dir.path().string());
  EXPECT_EQ(js.exit_code, 2);
  EXPECT_EQ(js.err, "error: invalid configuration: js/package.json already has an \"quillmere\" key\n");
}

// Cases run in order in one directory, so the second case sees the file the first one created.
TEST(ConfigCli, PathsThatAreNotUtf8AreShownWithReplacements) {
  ScratchDir dir;
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err;
  };
  // Each path holds an invalid UTF-8 byte, printed as the replacement character while the file on
  // disk keeps the raw byte.
  const Case cases[] = {
      {{"init", "--into", "a\xff.toml"}, 0, "wrote a\xEF\xBF\xBD.toml\n", ""},
      {{"init", "--into", "a\xff.toml"}, 2, "", "error: invalid configuration: a\xEF\xBF\xBD.toml already exists\n"},
      {{"init", "--into", "\xfe/package.json"}, 3, "",
       "error: I/O error at \xEF\xBF\xBD/package.json: No such file or directory (os error 2)\n"},
      {{"check", "-c", "\xfe/pyproject.toml"}, 3, "",
       "error: I/O error at \xEF\xBF\xBD/pyproject.toml: No such file or directory (os error 2)\n"},
  };
  for (const Case& c : cases) {
    BinaryRun run = run_quillmere(c.args, dir.path().string());
    // args[2] is the path in every case, so it names the failing case.
    EXPECT_EQ(run.exit_code, c.exit_code) << c.args[2];
    EXPECT_EQ(run.out, c.out) << c.args[2];
    EXPECT_EQ(run.err, c.err) << c.args[2];
  }
  EXPECT_TRUE(fs::exists(dir / "a\xff.toml"));

  // A pyproject.toml without [tool.quillmere] is a configuration error, exit 2.
  write_file(dir / "p\xff/pyproject.toml", "[project]\nname = \"x\"\n");
  BinaryRun none = run_quillmere({"check", "-c", "p\xff/pyproject.toml"}, dir.path().string());
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_EQ(none.err, "error: invalid configuration: p\xEF\xBF\xBD/pyproject.toml has no [tool.quillmere] table\n");
}

// The runs reach the scaffold's openapi.yaml by explicit path, by upward discovery and by absolute
// path.
TEST(ConfigCli, CheckAndPrintIrThroughTheScaffold) {
  ScratchDir dir;
  write_file(dir / "openapi.yaml", kSpec);
  ASSERT_EQ(run_quillmere({"init"}, dir.path().string()).exit_code, 0);

  BinaryRun explicit_config = run_quillmere({"check", "-c", "quillmere.toml"}, dir.path().string());
  EXPECT_EQ(explicit_config.exit_code, 0) << explicit_config.err;
  EXPECT_EQ(explicit_config.out, kOk);

  // Discovery from a subdirectory; the input is taken beside the host.
  fs::create_directories(dir / "a/b");
  // The upward search stops at the scratch root, whose .git entry keeps it from reaching
  // configurations outside the test.
  BinaryRun discovered = run_quillmere({"check"}, (dir / "a/b").string());
  EXPECT_EQ(discovered.exit_code, 0) << discovered.err;
  EXPECT_EQ(discovered.out, kOk);

  // From elsewhere, the input is joined to the configuration's directory.
  BinaryRun from_outside = run_quillmere({"check", "--config", (dir / "quillmere.toml").string()});
  // Only the exit code is checked for the absolute-path run.
  EXPECT_EQ(from_outside.exit_code, 0) << from_outside.err;

  BinaryRun ir = run_quillmere({"print-ir", "-c", "quillmere.toml"}, dir.path().string());
  EXPECT_EQ(ir.exit_code, 0) << ir.err;
  EXPECT_NE(ir.out.find("listPets"), std::string::npos);
  BinaryRun ir_direct = run_quillmere({"print-ir", "-i", "openapi.yaml"}, dir.path().string());
  // Output through the configuration must equal output from naming the spec with -i.
  EXPECT_EQ(ir.out, ir_direct.out);
}

// Three input forms are covered: a file table, the array [kind, argv, cwd, env], and a
// package.json table with a numeric type; paths and cwd resolve from the host's directory, and a
// command's stdout becomes the spec.
TEST(ConfigCli, ConfiguredFileAndCommandInputs) {
  ScratchDir dir;
  write_file(dir / "specs/api.yaml", kSpec);
  write_file(dir / "file/quillmere.toml", "[input]\ntype = \"file\"\npath = \"../specs/api.yaml\"\n");
  // The command finds api.yaml only if both the env entry and the ../specs working directory are
  // applied.
  write_file(dir / "cmd/quillmere.toml",
             "input = [\"command\", [\"sh\", \"-c\", \"cat \\\"$SPEC_NAME\\\"\"], \"../specs\", { SPEC_NAME = \"api.yaml\" }]\n");
  write_file(dir / "js/package.json",
             R"({"quillmere": {"input": {"type": 1, "command": ["cat", "api.yaml"], "cwd": "../specs"}}})");
  for (const char* config : {"file/quillmere.toml", "cmd/quillmere.toml", "js/package.json"}) {
    BinaryRun run = run_quillmere({"check", "-c", config}, dir.path().string());
    EXPECT_EQ(run.exit_code, 0) << config << ": " << run.err;
    EXPECT_EQ(run.out, kOk) << config;
  }

  write_file(dir / "fail/quillmere.toml",
             "input = { type = \"command\", command = [\"sh\", \"-c\", \"echo boom >&2; exit 3\"] }\n");
  // A failing command gives exit 1; the message joins argv with spaces, then adds the status and
  // the command's stderr, whose trailing newline leaves a blank line.
  BinaryRun failing = run_quillmere({"check", "-c", "fail/quillmere.toml"}, dir.path().string());
  EXPECT_EQ(failing.exit_code, 1);
  EXPECT_EQ(failing.err,
            "error: input command \"sh -c echo boom >&2; exit 3\" failed with exit code: 3: boom\n\n");

  // An empty argv is its own error, also exit 1.
  write_file(dir / "empty/quillmere.toml", "input = { type = \"command\", command = [] }\n");
  BinaryRun empty = run_quillmere({"check", "-c", "empty/quillmere.toml"}, dir.path().string());
  EXPECT_EQ(empty.exit_code, 1);
  EXPECT_EQ(empty.err, "error: input command is empty\n");
}

TEST(ConfigCli, ConfigurationErrors) {
  ScratchDir dir;
  write_file(dir / "openapi.yaml", kSpec);
  // Bad rules are only refused when a target's options are built.
  write_file(dir / "rules/quillmere.toml",
             "input = \"../openapi.yaml\"\n[[operation_names.rules]]\ntype = \"nope\"\n");
  BinaryRun rules = run_quillmere({"check", "-c", "rules/quillmere.toml"}, dir.path().string());
  EXPECT_EQ(rules.exit_code, 0) << rules.err;

  // Input "x" is never reached: the wrong type for python.output fails the parse first, reported
  // with line, column and a caret.
  write_file(dir / "bad/quillmere.toml", "input = \"x\"\n[python]\noutput = 5\n");
  BinaryRun bad = run_quillmere({"check", "-c", "bad/quillmere.toml"}, dir.path().string());
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_EQ(bad.err,
            "error: invalid configuration: invalid quillmere config: TOML parse error at line 3, column 10\n"
            "  |\n"
            "3 | output = 5\n"
            "  |          ^\n"
            "invalid type: integer `5`, expected a string\n");

  // Neither this directory nor the scratch root holds a host file, and .git stops the search
  // there.
  fs::create_directories(dir / "none");
  BinaryRun none = run_quillmere({"check"}, (dir / "none").string());
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_EQ(none.err,
            "error: invalid configuration: no quillmere config found (quillmere.toml, pyproject.toml "
            "[tool.quillmere], or package.json \"quillmere\")\n");

  // With --config and --input the configuration must load, but the spec
  // is the --input file as written.
  BinaryRun override_input =
      run_quillmere({"check", "-c", "rules/quillmere.toml", "-i", "openapi.yaml"}, dir.path().string());
  // The configuration's input and this -i path are the same file, so success shows only that the
  // configuration loaded.
  EXPECT_EQ(override_input.exit_code, 0) << override_input.err;
  BinaryRun override_bad =
      run_quillmere({"check", "-c", "bad/quillmere.toml", "-i", "openapi.yaml"}, dir.path().string());
  // A configuration that fails to parse still fails the run even with -i.
  EXPECT_EQ(override_bad.exit_code, 2);

  // A missing explicit config is an I/O error, exit 3, whereas finding none by discovery exits 2.
  BinaryRun missing = run_quillmere({"check", "-c", "nope.toml"}, dir.path().string());
  EXPECT_EQ(missing.exit_code, 3);
  EXPECT_EQ(missing.err, "error: I/O error at nope.toml: No such file or directory (os error 2)\n");
}

}  // namespace
}  // namespace quillmere
