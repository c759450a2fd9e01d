// The `python`, `typescript` and `generate` roads around the emitters: the
// generation step is replaced by fakes that record the options they are
// given and return a small file list, so everything before and after the
// emitter (spec loading, package names, feedback check, the writer, the
// manifest's hashes, hooks, the merged report and errors) runs for real.
// The paths that stop before emitting also run through the built program.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "config/load.h"
#include "json/json_value.h"
#include "config_fixture.h"
#include "lib/config_hash.h"
#include "lib/generation.h"
#include "lib/targets.h"
#include "quillmere/core/case.h"
#include "quillmere/core/load.h"
#include "quillmere/core/yaml.h"
#include "support/private_mounts.h"
#include "support/run_binary.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// A minimal spec with one operation and one inline object schema. Tests swap the nine characters
// of Pet Store for another title to steer the derived package name.
constexpr const char* kSpec =
    "openapi: 3.1.0\n"
    "info: {title: Pet Store, version: '1'}\n"
    "paths:\n"
    "  /pets:\n"
    "    get:\n"
    "      operationId: listPets\n"
    "      responses:\n"
    "        '200':\n"
    "          description: ok\n"
    "          content:\n"
    "            application/json:\n"
    "              schema: {type: object, properties: {name: {type: string}}}\n";

// The config_sha256 that the single-spec roads record in the manifest. The generate tests instead
// compute theirs from the loaded configuration.
constexpr const char* kNoConfigHash =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";



using testing::InDir;
using testing::read_file;
using testing::write_file;
// A scratch directory that upward discovery never leaves.
using Project = testing::ScratchDir;

// Generation steps that record what they were asked and return fixed files
// (or a fixed error), with the spec hash of the real model loading.
struct Fakes {
  // Each call's options are kept in call order, so a test can check how often an emitter ran and
  // with what.
  std::vector<PythonOptions> python_calls;
  std::vector<TypeScriptOptions> typescript_calls;
  // Two Python files and one TypeScript file. Tests edit these contents or pop entries between
  // runs, to make files change, stay the same or become deletes.
  std::vector<GeneratedFile> python_files{{"pkg/__init__.py", "from .a import A\n"},
                                          {"pkg/a.py", "class A: ...\n"}};
  std::vector<GeneratedFile> typescript_files{{"src/index.ts", "export {};\n"}};
  // When set, the fake still loads the model, then returns this error in place of files, as an
  // emitter's refusal would.
  std::optional<CoreError> python_error;
  std::optional<CoreError> typescript_error;
  // One hash per successful load, in call order, to match against the manifests' spec_sha256.
  std::vector<std::string> spec_hashes;

  // Runs the real model loading with the naming rules, so spec and rule errors surface as they
  // would from a real emitter. It then records the spec hash and returns either the chosen error
  // or the fixed files carrying that hash.
  Result<GeneratedClient> finish(DocumentValue document, const std::vector<OperationNameRule>& rules,
                                 const std::optional<CoreError>& error,
                                 const std::vector<GeneratedFile>& files) {
    LoadedModel loaded = QM_TRY(load_named_model(std::move(document), rules));
    spec_hashes.push_back(loaded.spec_sha256);
    if (error) return *error;
    return GeneratedClient{files, loaded.spec_sha256};
  }

  // The lambdas capture this, so a Fakes object must outlive every Generators value it hands out;
  // each test keeps both in one scope.
  Generators generators() {
    Generators g;
    g.python = [this](DocumentValue document, const PythonOptions& options) {
      python_calls.push_back(options);
      return finish(std::move(document), options.rules, python_error, python_files);
    };
    g.typescript = [this](DocumentValue document, const TypeScriptOptions& options) {
      typescript_calls.push_back(options);
      return finish(std::move(document), options.rules, typescript_error, typescript_files);
    };
    return g;
  }
};

// A road's result together with everything it printed to each standard stream while running.
struct Captured {
  Result<Outcome> result;
  std::string out;
  std::string err;
};

// gtest's capture redirects both standard streams for the whole call to run, so the report and
// warnings can be compared as text.
template <class Run>
Captured capture(Run run) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  Result<Outcome> result = run();
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  return {std::move(result), std::move(out), std::move(err)};
}

// Gives assertion messages the error's display text, or a marker when the road succeeded.
std::string error_text(const Captured& c) {
  return c.result.has_value() ? std::string("(no error)") : c.result.error().display();
}

// ---------------------------------------------------------------- python ---

TEST(PythonRoad, WritesReportsAndRecordsTheManifest) {
  // A fresh scratch project per test; InDir makes it the current directory so relative spec and
  // output paths resolve inside it.
  const Project project;
  write_file(project / "spec.yaml", kSpec);
  const InDir in(project.path());
  Fakes fakes;
  const Generators generators = fakes.generators();
  // Spec path, output directory and no package name, so the name is derived from the spec's title.
  PythonArgs args{"spec.yaml", "out", std::nullopt};

  Captured run = capture([&] { return run_python(args, generators); });
  ASSERT_TRUE(run.result.has_value()) << error_text(run);
  EXPECT_EQ(run.result->written, (std::vector<std::string>{"pkg/__init__.py", "pkg/a.py"}));
  EXPECT_EQ(run.out,
            "  + write pkg/__init__.py\n  + write pkg/a.py\n2 written, 0 deleted, 0 blocked, 0 "
            "unchanged\n");
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(fakes.python_calls.size(), 1u);
  // Pet Store becomes pet_store, and every other option must equal what the single-spec road
  // builds for that name.
  EXPECT_EQ(fakes.python_calls[0], single_spec_python_options("pet_store"));
  EXPECT_TRUE(fakes.typescript_calls.empty());
  EXPECT_EQ(read_file(project / "out/pkg/a.py"), "class A: ...\n");
  // The manifest sits in the output directory. Its text is searched for key and value pairs rather
  // than parsed.
  const std::string manifest = read_file(project / "out/.quillmere-manifest.json");
  EXPECT_NE(manifest.find(std::string("\"config_sha256\": \"") + kNoConfigHash + "\""),
            std::string::npos)
      << manifest;
  EXPECT_NE(manifest.find("\"spec_sha256\": \"" + fakes.spec_hashes[0] + "\""), std::string::npos);
  EXPECT_NE(manifest.find("\"language\": \"python\""), std::string::npos);

  // Unchanged rerun: only the summary.
  run = capture([&] { return run_python(args, generators); });
  // The same files again: nothing is written and only the summary appears, counting both files
  // unchanged.
  ASSERT_TRUE(run.result.has_value()) << error_text(run);
  EXPECT_EQ(run.out, "0 written, 0 deleted, 0 blocked, 2 unchanged\n");

  // A hand edit blocks the target; the JSON status says so, the file stays.
  write_file(project / "out/pkg/a.py", "edited\n");
  // New contents for __init__.py make it need a write, while a.py, edited by hand, becomes
  // blocked.
  fakes.python_files[0].contents = "changed\n";
  args.json = true;
  run = capture([&] { return run_python(args, generators); });
  ASSERT_TRUE(run.result.has_value()) << error_text(run);
  // A block is a result, not an error, and it refuses the whole target: __init__.py keeps its old
  // contents too, as checked below.
  EXPECT_EQ(run.result->blocked, std::vector<std::string>{"pkg/a.py"});
  EXPECT_EQ(run.out,
            "{\"blocked\":[\"pkg/a.py\"],\"changed\":[\"pkg/__init__.py\"],\"deleted\":[],"
            "\"errors\":[],\"status\":\"blocked\",\"warnings\":[]}\n");
  EXPECT_EQ(read_file(project / "out/pkg/a.py"), "edited\n");
  EXPECT_EQ(read_file(project / "out/pkg/__init__.py"), "from .a import A\n");
  // The text report of that refusal claims no write.
  args.json = false;
  run = capture([&] { return run_python(args, generators); });
  ASSERT_TRUE(run.result.has_value()) << error_text(run);
  EXPECT_EQ(run.out,
            "  + would write pkg/__init__.py\n  ! pkg/a.py (hand-edited; needs --force)\n"
            "1 written, 0 deleted, 1 blocked, 0 unchanged\n");

  // A dry run with --force plans the overwrite and a delete, touching nothing.
  fakes.python_files.pop_back();
  // Positional fields are input, output, package name, force, dry run. With a.py no longer
  // generated, it becomes a planned delete that force allows despite the edit.
  args = PythonArgs{"spec.yaml", "out", std::nullopt, /*force=*/true, /*dry_run=*/true};
  run = capture([&] { return run_python(args, generators); });
  ASSERT_TRUE(run.result.has_value()) << error_text(run);
  EXPECT_EQ(run.out,
            "  + would write pkg/__init__.py\n  - would delete pkg/a.py\n1 written, 1 deleted, 0 "
            "blocked, 0 unchanged\n");
  EXPECT_EQ(read_file(project / "out/pkg/a.py"), "edited\n");

  // The same forced run for real removes the hand-edited a.py and writes the changed __init__.py.
  args.dry_run = false;
  run = capture([&] { return run_python(args, generators); });
  ASSERT_TRUE(run.result.has_value()) << error_text(run);
  EXPECT_FALSE(fs::exists(project / "out/pkg/a.py"));
  EXPECT_EQ(read_file(project / "out/pkg/__init__.py"), "changed\n");
}

// A package name from the title that could not name the package takes a
// suffix; a given name reaches the emitter as it stands.
TEST(PythonRoad, NamesFromTitlesThatCannotNameThePackageTakeASuffix) {
  const Project project;
  const InDir in(project.path());
  struct Case {
    std::string title;
    std::optional<std::string> given;
    std::string name;
  };
  // Derived names are snake_case of the title, with _client added when they would collide with a
  // module. AnyIO gives any_io, which is not anyio, so it takes no suffix, while anyio does. A
  // given name is never suffixed.
  const std::vector<Case> cases = {
      {"Pet Store", std::nullopt, "pet_store"},
      {"JSON", std::nullopt, "json_client"},
      {"httpx", std::nullopt, "httpx_client"},
      {"Class", std::nullopt, "class_client"},
      // The standard library's and the runtime dependencies' modules.
      {"OS", std::nullopt, "os_client"},
      {"Abc", std::nullopt, "abc_client"},
      {"AnyIO", std::nullopt, "any_io"},
      {"anyio", std::nullopt, "anyio_client"},
      {"Pydantic Core", std::nullopt, "pydantic_core_client"},
      // What the interpreter resolves or imports by itself, and pytest's.
      {"Test", std::nullopt, "test_client"},
      {"Xxsubtype", std::nullopt, "xxsubtype_client"},
      {"Sitecustomize", std::nullopt, "sitecustomize_client"},
      {"Pytest", std::nullopt, "pytest_client"},
      {"Pluggy", std::nullopt, "pluggy_client"},
      {"Packaging", std::nullopt, "packaging_client"},
      {"Conftest", std::nullopt, "conftest_client"},
      {"Testing", std::nullopt, "testing"},
      {"Osprey", std::nullopt, "osprey"},
      {"anyio", "anyio", "anyio"},
      // The self-tests are off on this road: tests names the package.
      {"Tests", std::nullopt, "tests"},
      {"JSON", "json", "json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::string spec = kSpec;
    // Replaces the nine characters of Pet Store with the case's title, rewriting the spec on each
    // iteration.
    spec.replace(spec.find("Pet Store"), 9, c.title);
    write_file(project / "spec.yaml", spec);
    Fakes fakes;
    const Generators generators = fakes.generators();
    // Each case gets fresh fakes, so exactly one recorded call must exist.
    Captured run = capture([&] { return run_python(PythonArgs{"spec.yaml", "out", c.given}, generators); });
    ASSERT_TRUE(run.result.has_value()) << error_text(run);
    ASSERT_EQ(fakes.python_calls.size(), 1u);
    EXPECT_EQ(fakes.python_calls[0].package_name, c.name);
  }
}

TEST(TypescriptRoad, KebabCaseNameAndTypescriptManifest) {
  const Project project;
  write_file(project / "spec.yaml", kSpec);
  const InDir in(project.path());
  Fakes fakes;
  const Generators generators = fakes.generators();

  Captured run = capture([&] {
    return run_typescript(TypescriptArgs{"spec.yaml", "ts", std::nullopt}, generators);
  });
  ASSERT_TRUE(run.result.has_value()) << error_text(run);
  ASSERT_EQ(fakes.typescript_calls.size(), 1u);
  // TypeScript derives kebab-case, so Pet Store gives pet-store.
  EXPECT_EQ(fakes.typescript_calls[0], single_spec_typescript_options("pet-store"));
  EXPECT_TRUE(fakes.python_calls.empty());
  EXPECT_EQ(run.out, "  + write src/index.ts\n1 written, 0 deleted, 0 blocked, 0 unchanged\n");
  const std::string manifest = read_file(project / "ts/.quillmere-manifest.json");
  EXPECT_NE(manifest.find("\"language\": \"typescript\""), std::string::npos);
  // The same hash the Python road records without a configuration file.
  EXPECT_NE(manifest.find(kNoConfigHash), std::string::npos);

  // --package-name reaches the emitter exactly as given.
  run = capture([&] {
    // A name with a space and capitals passes here because the fake emitter does no validation;
    // the road itself hands it over untouched.
    return run_typescript(TypescriptArgs{"spec.yaml", "ts", "My Client"}, generators);
  });
  ASSERT_TRUE(run.result.has_value()) << error_text(run);
  EXPECT_EQ(fakes.typescript_calls.back().package_name, "My Client");
}

TEST(SingleSpecRoads, FailuresWriteAndPrintNothing) {
  const Project project;
  write_file(project / "spec.yaml", kSpec);
  // A copy of the spec inside out lets the first case put the input inside the output directory.
  write_file(project / "out/spec.yaml", kSpec);
  // An unclosed flow sequence, so YAML parsing fails.
  write_file(project / "bad.yaml", "openapi: [3.1.0\n");
  const InDir in(project.path());

  struct Case {
    const char* input;
    const char* output;
    bool emitter_fails;
    int exit_code;
    const char* message;  // whole text, or its beginning when it ends in ": "
    bool emitter_called;
  };
  // In these cases configuration errors exit 2 and I/O and parse errors exit 3. emitter_called
  // marks the case whose refusal comes from the fake, after the spec has loaded.
  const Case cases[] = {
      {"out/spec.yaml", "out", false, 2,
       "invalid configuration: input spec out/spec.yaml is inside the output directory out "
       "(would create a feedback loop)",
       false},
      {"missing.yaml", "gen", false, 3, "I/O error at missing.yaml: ", false},
      {"bad.yaml", "gen", false, 3, "YAML parse error at bad.yaml: ", false},
      // An emitter's refusal (such as a package name that is no identifier)
      // comes before the writer: nothing is created.
      {"spec.yaml", "gen", true, 2, "invalid configuration: bad package name", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Fakes fakes;
    // Both fakes refuse with the same configuration error.
    if (c.emitter_fails) {
      fakes.python_error = CoreError::invalid_config("bad package name");
      fakes.typescript_error = fakes.python_error;
    }
    const Generators generators = fakes.generators();
    const Captured python =
        capture([&] { return run_python(PythonArgs{c.input, c.output, "My Client"}, generators); });
    const Captured typescript = capture(
        [&] { return run_typescript(TypescriptArgs{c.input, c.output, std::nullopt}, generators); });
    for (const Captured* run : {&python, &typescript}) {
      ASSERT_FALSE(run->result.has_value());
      EXPECT_EQ(run->result.error().exit_code(), c.exit_code);
      const std::string text = run->result.error().display();
      // A message ending in a colon and a space is only a prefix, because the system or parser
      // text after it varies.
      if (std::string_view(c.message).ends_with(": ")) {
        EXPECT_EQ(text.rfind(c.message, 0), 0u) << text;
      } else {
        EXPECT_EQ(text, c.message);
      }
      // Failures print nothing; the error is returned for the caller to print.
      EXPECT_EQ(run->out, "");
      EXPECT_EQ(run->err, "");
    }
    EXPECT_EQ(fakes.python_calls.size(), c.emitter_called ? 1u : 0u);
    EXPECT_EQ(fakes.typescript_calls.size(), c.emitter_called ? 1u : 0u);
    // gen is the output of three cases and must never be created; out already exists but must gain
    // no manifest.
    EXPECT_FALSE(fs::exists(project / "gen"));
    EXPECT_FALSE(fs::exists(project / "out/.quillmere-manifest.json"));
  }
}

// -------------------------------------------------------------- generate ---

GenerateArgs generate_args(const fs::path& config) {
  // Every other field keeps its default: no overrides, no force, no dry run, no JSON.
  GenerateArgs args;
  args.config = config;
  return args;
}

// Both targets, one regex naming rule, and per-target options that the tests check reached the
// right emitter.
constexpr const char* kBothTargets =
    "input = \"spec.yaml\"\n"
    "[[operation_names.rules]]\n"
    "type = \"regex\"\nmatch = \"^list\"\nreplace = \"all\"\n"
    "[python]\noutput = \"gen/py\"\npackage_name = \"pets\"\nemit_self_tests = false\n"
    "[typescript]\noutput = \"gen/ts\"\npackage_name = \"pets-ts\"\nemit_zod = true\n"
    "method_naming = \"preserve\"\n";

TEST(Generate, BothTargetsOneMergedReportAndTheConfigurationHash) {
  const Project project;
  write_file(project / "spec.yaml", kSpec);
  write_file(project / "quillmere.toml", kBothTargets);
  Fakes fakes;
  const Generators generators = fakes.generators();
  const fs::path config = project / "quillmere.toml";

  Captured run = capture([&] { return generate_targets(generate_args(config), generators); });
  ASSERT_TRUE(run.result.has_value()) << error_text(run);
  // The configuration path is absolute, so outputs joined to its directory, and the report's
  // paths, are absolute too.
  const std::string py = (project / "gen/py").string();
  const std::string ts = (project / "gen/ts").string();
  // The merged result lists the python target's files before the typescript target's.
  EXPECT_EQ(run.result->written,
            (std::vector<std::string>{py + "/pkg/__init__.py", py + "/pkg/a.py",
                                      ts + "/src/index.ts"}));
  EXPECT_EQ(run.out, "  + write " + py + "/pkg/__init__.py\n  + write " + py +
                         "/pkg/a.py\n  + write " + ts +
                         "/src/index.ts\n3 written, 0 deleted, 0 blocked, 0 unchanged\n");

  // Each target got its section's options, with the configured rules.
  const LoadedConfig loaded = load_config(config).value();
  ASSERT_EQ(fakes.python_calls.size(), 1u);
  ASSERT_EQ(fakes.typescript_calls.size(), 1u);
  EXPECT_EQ(fakes.python_calls[0].package_name, "pets");
  EXPECT_FALSE(fakes.python_calls[0].emit_self_tests);
  // The one regex rule from the configuration is passed to the emitter.
  EXPECT_EQ(fakes.python_calls[0].rules.size(), 1u);
  EXPECT_EQ(fakes.typescript_calls[0].package_name, "pets-ts");
  EXPECT_TRUE(fakes.typescript_calls[0].emit_zod);
  EXPECT_EQ(fakes.typescript_calls[0].method_naming, MethodNaming::Preserve);

  // Both manifests carry the hash of the loaded configuration, and each its
  // own language.
  const std::string hash = config_hash(loaded.config);
  // Comparing against config_hash of the loaded configuration avoids writing out the expected
  // hash.
  for (const auto& [dir, language] : {std::pair{py, "python"}, std::pair{ts, "typescript"}}) {
    const std::string manifest = read_file(fs::path(dir) / ".quillmere-manifest.json");
    EXPECT_NE(manifest.find("\"config_sha256\": \"" + hash + "\""), std::string::npos) << manifest;
    EXPECT_NE(manifest.find(std::string("\"language\": \"") + language + "\""), std::string::npos);
    // Both targets load the same spec, so the first recorded hash serves for both manifests.
    EXPECT_NE(manifest.find("\"spec_sha256\": \"" + fakes.spec_hashes[0] + "\""),
              std::string::npos);
  }

  // JSON status of an unchanged rerun.
  GenerateArgs json = generate_args(config);
  json.json = true;
  run = capture([&] { return generate_targets(json, generators); });
  ASSERT_TRUE(run.result.has_value()) << error_text(run);
  EXPECT_EQ(run.out,
            "{\"blocked\":[],\"changed\":[],\"deleted\":[],\"errors\":[],\"status\":\"ok\","
            "\"warnings\":[]}\n");
  // The JSON lists no unchanged files, but the result still counts all three of them.
  EXPECT_EQ(run.result->unchanged.size(), 3u);
}

TEST(Generate, OneTargetUsesItsDirectoryAndOutputOverride) {
  const Project project;
  write_file(project / "spec.yaml", kSpec);
  // input and output in the file resolve against sub, so ../spec.yaml reaches the project's spec.
  write_file(project / "sub/quillmere.toml",
      "input = \"../spec.yaml\"\n[typescript]\noutput = \"web\"\npackage_name = \"w\"\n");
  const InDir in(project.path());
  Fakes fakes;
  const Generators generators = fakes.generators();

  // A relative --config: the configuration directory is "sub".
  Captured run = capture([&] { return generate_targets(generate_args("sub/quillmere.toml"), generators); });
  ASSERT_TRUE(run.result.has_value()) << error_text(run);
  EXPECT_TRUE(fakes.python_calls.empty());
  // Only the typescript section exists, so only that emitter runs; the written path keeps the
  // relative sub prefix.
  EXPECT_EQ(run.result->written, std::vector<std::string>{"sub/web/src/index.ts"});
  EXPECT_TRUE(fs::exists(project / "sub/web/src/index.ts"));

  // --output and --input are used as written, not joined to "sub".
  write_file(project / "other.yaml", kSpec);
  GenerateArgs args = generate_args("sub/quillmere.toml");
  // Overrides resolve against the current directory, the project, not against the configuration
  // directory.
  args.output = "elsewhere";
  args.input = "other.yaml";
  run = capture([&] { return generate_targets(args, generators); });
  ASSERT_TRUE(run.result.has_value()) << error_text(run);
  EXPECT_EQ(run.result->written, std::vector<std::string>{"elsewhere/src/index.ts"});
  EXPECT_TRUE(fs::exists(project / "elsewhere/src/index.ts"));
}

TEST(Generate, RefusedBeforeAnySpecIsLoaded) {
  struct Case {
    const char* name;
    std::string config;
    bool with_output;
    std::string message;
  };
  // Every case names a missing spec, so any error other than a configuration error would mean the
  // checks ran after loading.
  const std::string both_in = "input = \"missing.yaml\"\n";
  // Builds a configuration with both targets, given their two output directories.
  const auto two = [&](const char* py, const char* ts) {
    return both_in + "[python]\noutput = \"" + py + "\"\npackage_name = \"p\"\n" +
           "[typescript]\noutput = \"" + ts + "\"\npackage_name = \"t\"\n";
  };
  // Messages that are not whole configuration errors are overlap refusals, and hold a text that
  // must appear in them. out/py/.. names out itself, so those two overlap though neither string is
  // a prefix of the other.
  const Case cases[] = {
      {"no target", both_in, false,
       "invalid configuration: config has no [python] or [typescript] target"},
      {"--output with two", two("py", "ts"), true,
       "invalid configuration: --output cannot be used when multiple targets are enabled"},
      {"same directory", two("gen", "gen/"), false, "gen/"},
      {"nested", two("gen", "gen/ts"), false, "gen/ts"},
      {"nested the other way", two("out/py/..", "out"), false, "out/py/.."},
      {"bad rule", both_in + "[[operation_names.rules]]\ntype = \"rename\"\n" +
                       "[python]\noutput = \"py\"\npackage_name = \"p\"\n",
       false, "invalid configuration: unknown operation-name rule type: \"rename\""},
  };
  for (const Case& c : cases) {
    // Each case runs with and without a dry run, since a dry run must refuse just as early.
    for (const bool dry_run : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (dry_run ? " (dry run)" : ""));
      // A fresh project per run, so nothing one run left behind can hide a write by the next.
      const Project project;
      write_file(project / "quillmere.toml", c.config);
      Fakes fakes;
      const Generators generators = fakes.generators();
      GenerateArgs args = generate_args(project / "quillmere.toml");
      args.dry_run = dry_run;
      // --output is given only in the case that tests it.
      if (c.with_output) args.output = project / "out";
      const Captured run = capture([&] { return generate_targets(args, generators); });
      ASSERT_FALSE(run.result.has_value());
      EXPECT_EQ(run.result.error().exit_code(), 2);
      const std::string text = run.result.error().display();
      if (c.message.starts_with("invalid configuration: ")) {
        EXPECT_EQ(text, c.message);
      } else {
        // The spec is missing, so reaching the load would be an Io error.
        EXPECT_EQ(text.rfind("invalid configuration: the output directories of the python target (", 0), 0u)
            << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
      }
      EXPECT_EQ(run.out, "");
      EXPECT_TRUE(fakes.python_calls.empty());
      EXPECT_TRUE(fakes.typescript_calls.empty());
      std::vector<std::string> entries;
      for (const auto& entry : fs::directory_iterator(project.path())) {
        entries.push_back(entry.path().filename().string());
      }
      std::sort(entries.begin(), entries.end());
      // The .git entry belongs to every Project, as this listing shows; any other entry would be
      // something the refused run created.
      EXPECT_EQ(entries, (std::vector<std::string>{".git", "quillmere.toml"}));
    }
  }
}

TEST(Generate, BlockedPythonDoesNotStopTypescript) {
  const Project project;
  write_file(project / "spec.yaml", kSpec);
  write_file(project / "quillmere.toml", kBothTargets);
  // A hand-written file where the generator would write a.py, with no manifest, blocks the python
  // target.
  write_file(project / "gen/py/pkg/a.py", "hand-written\n");
  Fakes fakes;
  const Generators generators = fakes.generators();

  const Captured run =
      capture([&] { return generate_targets(generate_args(project / "quillmere.toml"), generators); });
  ASSERT_TRUE(run.result.has_value()) << error_text(run);
  const std::string py = (project / "gen/py").string();
  const std::string ts = (project / "gen/ts").string();
  EXPECT_EQ(run.result->blocked, std::vector<std::string>{py + "/pkg/a.py"});
  // The Python plan is still listed; nothing of it was written, and the
  // report says so, while the TypeScript target was written.
  EXPECT_EQ(run.result->written,
            (std::vector<std::string>{py + "/pkg/__init__.py", ts + "/src/index.ts"}));
  // __init__.py was planned but never written, because the target was refused as a whole.
  EXPECT_FALSE(fs::exists(project / "gen/py/pkg/__init__.py"));
  EXPECT_EQ(read_file(project / "gen/py/pkg/a.py"), "hand-written\n");
  EXPECT_TRUE(fs::exists(project / "gen/ts/src/index.ts"));
  // The blocked target's plan reads as would write, the typescript write as plain, and the summary
  // still counts both as written.
  EXPECT_EQ(run.out, "  + would write " + py + "/pkg/__init__.py\n  + write " + ts +
                         "/src/index.ts\n  ! " + py +
                         "/pkg/a.py (hand-edited; needs --force)\n2 written, 0 deleted, 1 blocked, "
                         "0 unchanged\n");
}

// A target pointed at the other language's client is refused before any
// target is written, and the single-spec roads refuse the same way.
TEST(Generate, OtherLanguagesDirectoryIsRefusedBeforeAnyWrite) {
  const Project project;
  write_file(project / "spec.yaml", kSpec);
  write_file(project / "quillmere.toml", kBothTargets);
  const InDir in(project.path());
  Fakes fakes;
  const Generators generators = fakes.generators();
  Captured run =
      capture([&] { return run_python(PythonArgs{"spec.yaml", "gen/ts", std::nullopt}, generators); });
  // The single-spec road writes a python client into gen/ts, the configured typescript output.
  ASSERT_TRUE(run.result.has_value()) << error_text(run);

  // The check covers every target before any write, so gen/py, the first target, stays absent too.
  run = capture([&] { return generate_targets(generate_args("quillmere.toml"), generators); });
  ASSERT_FALSE(run.result.has_value());
  // A bare configuration file name: the output directory reads as configured.
  EXPECT_EQ(run.result.error().display(),
            "invalid configuration: output directory gen/ts"
            " holds a python client; refusing to write a typescript client there, which "
                "would delete its python files (use --force to replace it)");
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(fs::exists(project / "gen/py"));
  EXPECT_TRUE(fs::exists(project / "gen/ts/pkg/a.py"));

  // The single-spec typescript road makes the same check, exiting 2 and creating nothing under
  // gen/ts.
  run = capture([&] {
    return run_typescript(TypescriptArgs{"spec.yaml", "gen/ts", std::nullopt}, generators);
  });
  ASSERT_FALSE(run.result.has_value());
  EXPECT_EQ(run.result.error().exit_code(), 2);
  EXPECT_NE(run.result.error().display().find("output directory gen/ts holds a python client"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(project / "gen/ts/src"));

  // With force, the typescript target replaces the python client: its old files are deleted and
  // the new one is written.
  GenerateArgs forced = generate_args("quillmere.toml");
  forced.force = true;
  run = capture([&] { return generate_targets(forced, generators); });
  ASSERT_TRUE(run.result.has_value()) << error_text(run);
  EXPECT_FALSE(fs::exists(project / "gen/ts/pkg/a.py"));
  EXPECT_TRUE(fs::exists(project / "gen/ts/src/index.ts"));
}

TEST(Generate, SecondTargetFailureKeepsTheFirstAndPrintsNoReport) {
  const Project project;
  write_file(project / "spec.yaml", kSpec);
  // The input command serves the spec once, then fails: it runs once per
  // target.
  write_file(project / "quillmere.toml",
      "[input]\ntype = \"command\"\n"
      "command = [\"sh\", \"-c\", \"if [ -e served ]; then echo gone >&2; exit 4; fi; "
      "touch served; cat spec.yaml\"]\n"
      "[python]\noutput = \"py\"\npackage_name = \"p\"\n"
      "[typescript]\noutput = \"ts\"\npackage_name = \"t\"\n");
  Fakes fakes;
  const Generators generators = fakes.generators();

  const Captured run =
      capture([&] { return generate_targets(generate_args(project / "quillmere.toml"), generators); });
  // The first target's files and manifest stay; the failure comes from the second run of the input
  // command.
  ASSERT_FALSE(run.result.has_value());
  // The display joins the command's arguments with spaces and appends what it printed on standard
  // error.
  EXPECT_EQ(run.result.error().display(),
            "input command \"sh -c if [ -e served ]; then echo gone >&2; exit 4; fi; touch served; "
            "cat spec.yaml\" failed with exit code: 4: gone\n");
  // No report is printed at all, not even for the python target that finished.
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(fs::exists(project / "py/pkg/a.py"));
  EXPECT_TRUE(fs::exists(project / "py/.quillmere-manifest.json"));
  EXPECT_FALSE(fs::exists(project / "ts"));
  EXPECT_EQ(fakes.python_calls.size(), 1u);
  EXPECT_TRUE(fakes.typescript_calls.empty());
}

TEST(Generate, FeedbackCheckUsesTheJoinedPathsOrTheOverride) {
  const Project project;
  write_file(project / "gen/spec.yaml", kSpec);
  write_file(project / "quillmere.toml",
      "input = { type = \"file\", path = \"gen/spec.yaml\" }\n"
      "[python]\noutput = \"gen\"\npackage_name = \"p\"\n");
  const InDir in(project.path());
  Fakes fakes;
  const Generators generators = fakes.generators();

  Captured run = capture([&] { return generate_targets(generate_args("quillmere.toml"), generators); });
  ASSERT_FALSE(run.result.has_value());
  // A bare file name has an empty configuration directory, so the joined
  // paths read as configured.
  EXPECT_EQ(run.result.error().display(),
            "invalid configuration: input spec gen/spec.yaml is inside the output directory gen "
            "(would create a feedback loop)");
  // The refusal precedes loading, so the emitter never ran.
  EXPECT_TRUE(fakes.python_calls.empty());

  // --input overrides both the check and the load.
  write_file(project / "spec.yaml", kSpec);
  GenerateArgs args = generate_args("quillmere.toml");
  // spec.yaml lies outside gen, so with the override the check passes and the load reads that
  // file.
  args.input = "spec.yaml";
  run = capture([&] { return generate_targets(args, generators); });
  ASSERT_TRUE(run.result.has_value()) << error_text(run);
  // With a bare configuration name the written paths stay relative.
  EXPECT_EQ(run.result->written, (std::vector<std::string>{"gen/pkg/__init__.py", "gen/pkg/a.py"}));
}

// A hook that deletes pkg/a.py under the output directory. The directory is the shell's first
// positional argument, and the extra sh fills $0.
constexpr const char* kRemoveA = "[\"sh\", \"-c\", \"rm \\\"$1/pkg/a.py\\\"\", \"sh\", \"{output}\"]";
// Writes the substituted output directory into ts-hook.txt in the current directory.
constexpr const char* kRecordOutput =
    "[\"sh\", \"-c\", \"printf %s \\\"$1\\\" > ts-hook.txt\", \"sh\", \"{output}\"]";

TEST(Generate, HooksRunPerTargetAndTheirMessagesNameTheTarget) {
  const Project project;
  write_file(project / "spec.yaml", kSpec);
  write_file(project / "quillmere.toml",
      std::string("input = \"spec.yaml\"\n") + "[python]\noutput = \"py\"\npackage_name = \"p\"\n" +
          "post_emit_hook = " + kRemoveA + "\n" +
          "[typescript]\noutput = \"ts\"\npackage_name = \"t\"\npost_emit_hook = " + kRecordOutput +
          "\n");
  const InDir in(project.path());
  Fakes fakes;
  const Generators generators = fakes.generators();

  // --no-post-emit-hook suppresses both hooks.
  GenerateArgs args = generate_args("quillmere.toml");
  // One flag disables the hooks of both targets: a.py survives and no record file appears.
  args.no_post_emit_hook = true;
  Captured run = capture([&] { return generate_targets(args, generators); });
  ASSERT_TRUE(run.result.has_value()) << error_text(run);
  EXPECT_TRUE(fs::exists(project / "py/pkg/a.py"));
  EXPECT_FALSE(fs::exists(project / "ts-hook.txt"));

  // Written again with hooks; the warning names the file as the report does,
  // and "{output}" is the absolute output directory.
  fs::remove_all(project / "py");
  fs::remove_all(project / "ts");
  run = capture([&] { return generate_targets(generate_args("quillmere.toml"), generators); });
  ASSERT_TRUE(run.result.has_value()) << error_text(run);
  // The deleted file is prefixed with its target's directory, py, and is still counted as written
  // in the report.
  EXPECT_EQ(run.result->warnings,
            std::vector<std::string>{"post-emit hook removed py/pkg/a.py; dropped from manifest"});
  EXPECT_NE(run.err.find("  warning: post-emit hook removed py/pkg/a.py; dropped from manifest\n"),
            std::string::npos);
  EXPECT_NE(run.out.find("  + write py/pkg/a.py\n"), std::string::npos);
  // {output} became the absolute path of ts, though the configuration says ts.
  EXPECT_EQ(read_file(project / "ts-hook.txt"), (project / "ts").string());

  // A failing hook keeps its text and says whose it is.
  write_file(project / "quillmere.toml",
      "input = \"spec.yaml\"\n[python]\noutput = \"py\"\npackage_name = \"p\"\n"
      "[typescript]\noutput = \"ts\"\npackage_name = \"t\"\n"
      "post_emit_hook = [\"sh\", \"-c\", \"exit 3\"]\n");
  // A failing hook uses the input-command wording with exit code 1, and the target's name follows
  // the final colon.
  run = capture([&] { return generate_targets(generate_args("quillmere.toml"), generators); });
  ASSERT_FALSE(run.result.has_value());
  EXPECT_EQ(run.result.error().display(),
            "input command \"sh -c exit 3\" failed with exit code: 3: (typescript target)");
  EXPECT_EQ(run.result.error().exit_code(), 1);

  write_file(project / "quillmere.toml",
      "input = \"spec.yaml\"\n[python]\noutput = \"py\"\npackage_name = \"p\"\n"
      "post_emit_hook = []\n[typescript]\noutput = \"ts\"\npackage_name = \"t\"\n");
  // An empty hook list is refused as a configuration error naming its target.
  run = capture([&] { return generate_targets(generate_args("quillmere.toml"), generators); });
  ASSERT_FALSE(run.result.has_value());
  EXPECT_EQ(run.result.error().display(),
            "invalid configuration: post_emit_hook is empty (python target)");

  write_file(project / "quillmere.toml",
      "input = \"spec.yaml\"\n[python]\noutput = \"py\"\npackage_name = \"p\"\n"
      "post_emit_hook = [\"{output}/no-such-hook\"]\n"
      "[typescript]\noutput = \"ts\"\npackage_name = \"t\"\n");
  // {output} is substituted in the program path too, so a missing program under py fails to start.
  // The I/O error names its absolute path and the target.
  run = capture([&] { return generate_targets(generate_args("quillmere.toml"), generators); });
  ASSERT_FALSE(run.result.has_value());
  const std::string not_started = run.result.error().display();
  EXPECT_EQ(not_started.rfind("I/O error at " + (project / "py/no-such-hook").string() + ": ", 0),
            0u)
      << not_started;
  EXPECT_TRUE(not_started.ends_with(" (python target)")) << not_started;
}

// With a single target, messages pass through unchanged: the path is relative to the output
// directory and no target is named.
TEST(Generate, OneTargetKeepsTheHookMessagesAsTheWriterGivesThem) {
  const Project project;
  write_file(project / "spec.yaml", kSpec);
  write_file(project / "quillmere.toml",
      std::string("input = \"spec.yaml\"\n[python]\noutput = \"py\"\npackage_name = \"p\"\n") +
          "post_emit_hook = " + kRemoveA + "\n");
  const InDir in(project.path());
  Fakes fakes;
  const Generators generators = fakes.generators();
  Captured run = capture([&] { return generate_targets(generate_args("quillmere.toml"), generators); });
  ASSERT_TRUE(run.result.has_value()) << error_text(run);
  EXPECT_EQ(run.result->warnings,
            std::vector<std::string>{"post-emit hook removed pkg/a.py; dropped from manifest"});

  write_file(project / "quillmere.toml",
      "input = \"spec.yaml\"\n[python]\noutput = \"py\"\npackage_name = \"p\"\n"
      "post_emit_hook = [\"sh\", \"-c\", \"exit 3\"]\n");
  run = capture([&] { return generate_targets(generate_args("quillmere.toml"), generators); });
  ASSERT_FALSE(run.result.has_value());
  // The hook printed nothing on standard error, so nothing follows the final colon.
  EXPECT_EQ(run.result.error().display(), "input command \"sh -c exit 3\" failed with exit code: 3: ");
}

// ------------------------------------------------------ the built program ---

// With --json standard output carries the status object and nothing else:
// what a post-emit hook prints goes to standard error.  Without --json the
// hook's output stays on standard output, between the generator's lines.
TEST(RoadsEndToEnd, HookOutputStaysOutOfTheJsonStatus) {
  const Project project;
  write_file(project / "spec.yaml", kSpec);
  write_file(project / "quillmere.toml",
             "input = \"spec.yaml\"\n[python]\noutput = \"py\"\npackage_name = \"pets\"\n"
             "emit_self_tests = false\n"
             "post_emit_hook = [\"sh\", \"-c\", \"echo formatted; echo '{\\\"not\\\": 1}'; "
             "echo progress >&2\"]\n");
  const std::string cwd = project.path().string();
  // run_quillmere runs the built program in cwd and returns its exit code and both streams.
  BinaryRun run = run_quillmere({"generate", "--json"}, cwd);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Standard output must parse as one JSON value, so none of the hook's lines, not even the
  // JSON-looking one, may land there.
  const auto status = json::parse_value(run.out);
  ASSERT_TRUE(status.has_value()) << status.error().message << "\n" << run.out;
  const json::Value::Object* object = status->as_object();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->at("status"), json::Value{std::string("ok")});
  EXPECT_FALSE(object->at("changed").as_array()->empty());
  EXPECT_EQ(run.err, "formatted\n{\"not\": 1}\nprogress\n");

  // The rerun changes nothing. The hook's standard output precedes the summary, while its standard
  // error stays on standard error.
  run = run_quillmere({"generate"}, cwd);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out.rfind("formatted\n{\"not\": 1}\n0 written, 0 deleted, 0 blocked, ", 0), 0u)
      << run.out;
  EXPECT_EQ(run.err, "progress\n");
}

// A title far longer than a file name may be still gives a package on the
// default road of both languages, into an empty directory, and a rerun
// finds every file its own.
TEST(RoadsEndToEnd, LongTitleOnTheDefaultRoad) {
  const Project project;
  std::string title;
  while (title.size() < 319) title += "Extremely ";
  // A title of 319 bytes, made of a repeated word and cut mid-word.
  title.resize(319);
  std::string spec = kSpec;
  spec.replace(spec.find("Pet Store"), 9, title);
  write_file(project / "spec.yaml", spec);
  const std::string cwd = project.path().string();
  // The name the Python road derives, computed with the same function, must fit
  // kMaxTitlePackageNameBytes.
  const std::string name = default_package_name(std::nullopt, parse_document(spec).value(),
                                                 to_snake_case, '_');
  ASSERT_LE(name.size(), kMaxTitlePackageNameBytes);
  for (const char* command : {"python", "typescript"}) {
    SCOPED_TRACE(command);
    // The output directory is named after the command, so the two languages never share one.
    BinaryRun run = run_quillmere({command, "-i", "spec.yaml", "-o", command}, cwd);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find(" written, 0 deleted, 0 blocked, 0 unchanged\n"), std::string::npos)
        << run.out;
    // A rerun must find every file unchanged, which shows the manifest recorded each file under
    // the shortened name.
    run = run_quillmere({command, "-i", "spec.yaml", "-o", command}, cwd);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out.rfind("0 written, 0 deleted, 0 blocked, ", 0), 0u) << run.out;
  }
  EXPECT_TRUE(fs::exists(project / "python" / name / "__init__.py"));
}

// Python into o1 and TypeScript into o2, a link to o1: refused as one
// directory before anything is written, with or without --force, whether o1
// is still to be made or holds a client already.
TEST(RoadsEndToEnd, OneDirectoryThroughALinkIsRefusedBeforeAnyWrite) {
  const Project project;
  write_file(project / "spec.yaml", kSpec);
  write_file(project / "quillmere.toml",
             "input = \"spec.yaml\"\n[python]\noutput = \"o1\"\npackage_name = \"pets\"\n"
             "[typescript]\noutput = \"o2\"\npackage_name = \"pets\"\n");
  // A relative link in the project, so o1 and o2 are one directory though their strings differ.
  fs::create_symlink("o1", project / "o2");
  const std::string cwd = project.path().string();
  // The refusal shows each path joined to the configuration directory, without resolving the link.
  const std::string refusal =
      "error: invalid configuration: the output directories of the python target (" + cwd +
      "/o1) and the typescript target (" + cwd +
      "/o2) overlap; give each target a directory of its own, neither inside the other\n";
  // Every name below o1 with the bytes of its files.
  const auto snapshot = [&] {
    // Directories map to a slash and files to their bytes, so any created, removed or changed
    // entry changes the map.
    std::map<std::string, std::string> files;
    // A missing o1 gives an empty map, the state before any client exists.
    if (!fs::exists(project / "o1")) return files;
    for (const auto& entry : fs::recursive_directory_iterator(project / "o1")) {
      const std::string rel = fs::relative(entry.path(), project / "o1").string();
      files[rel] = entry.is_directory() ? std::string("/") : read_file(entry.path());
    }
    return files;
  };
  const auto refused = [&](const char* when) {
    // Plain, forced and dry-run generate must each exit 2, print only the refusal, and leave o1
    // and the link as they were.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"generate"}, {"generate", "--force"}, {"generate", "--dry-run"}}) {
      SCOPED_TRACE(std::string(when) + ": " + args.back());
      const auto before = snapshot();
      const BinaryRun run = run_quillmere(args, cwd);
      EXPECT_EQ(run.exit_code, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, refusal);
      EXPECT_EQ(snapshot(), before);
      EXPECT_EQ(fs::read_symlink(project / "o2"), "o1");
    }
  };
  refused("o1 still to be made");
  EXPECT_FALSE(fs::exists(project / "o1"));

  // A client written into o1 and a hand-written file beside it let the second round check that
  // nothing there is deleted or overwritten.
  BinaryRun run = run_quillmere({"python", "-i", "spec.yaml", "-o", "o1"}, cwd);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  write_file(project / "o1/notes.txt", "mine\n");
  refused("o1 holding a client");
  EXPECT_TRUE(fs::exists(project / "o1/pet_store/__init__.py"));
}

// Python into o1 and TypeScript into o2, with o1 bind-mounted over o2 for
// the program's run: refused as one directory before anything is written,
// with or without --force and --dry-run, whether o1 is empty or holds a
// client already; o2's own files, under the mount, stay too.
TEST(RoadsEndToEnd, OneDirectoryThroughABindMountIsRefusedBeforeAnyWrite) {
  const Project project;
  write_file(project / "spec.yaml", kSpec);
  write_file(project / "quillmere.toml",
             "input = \"spec.yaml\"\n[python]\noutput = \"o1\"\npackage_name = \"pets\"\n"
             "[typescript]\noutput = \"o2\"\npackage_name = \"pets\"\n");
  // o1 exists but is empty, and o2 holds a file of its own that the mount will cover.
  fs::create_directory(project / "o1");
  write_file(project / "o2/mine.txt", "mine\n");
  const std::string cwd = project.path().string();
  const InDir in(project.path());
  const std::string refusal =
      "error: invalid configuration: the output directories of the python target (" + cwd +
      "/o1) and the typescript target (" + cwd +
      "/o2) overlap; give each target a directory of its own, neither inside the other\n";
  // Every name below a directory with the bytes of its files.
  const auto snapshot = [&](const char* dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(project / dir)) {
      const std::string rel = fs::relative(entry.path(), project / dir).string();
      files[rel] = entry.is_directory() ? std::string("/") : read_file(entry.path());
    }
    return files;
  };
  const std::vector<std::vector<std::string>> runs{
      {"generate"}, {"generate", "--force"}, {"generate", "--dry-run"}};
  const auto refused = [&](const char* when) {
    SCOPED_TRACE(when);
    const auto o2 = snapshot("o2");
    std::string expected;
    // Each run should print its refusal on standard error, nothing on standard output, and leave
    // o1 as before.
    for (const auto& args : runs) expected += args.back() + ": exit 2\n" + refusal + "o1 as before\n";
    // The runs happen inside the lambda, while the mount is in place, so the program sees one
    // directory under two names.
    const MountedRun mounted = with_bind_mounts({{"o1", "o2"}}, [&] {
      std::string seen;
      for (const auto& args : runs) {
        const auto before = snapshot("o1");
        const BinaryRun run = run_quillmere(args, cwd);
        // Exit code, both streams and whether o1 changed are folded into one string, so a single
        // comparison reports any difference.
        seen += args.back() + ": exit " + std::to_string(run.exit_code) + "\n" + run.out + run.err;
        seen += snapshot("o1") == before ? "o1 as before\n" : "o1 changed\n";
      }
      return seen;
    });
    // Where mounts are not permitted the test skips rather than fails.
    if (!mounted.mounted) GTEST_SKIP() << "bind mounts are not allowed here: " << mounted.text;
    EXPECT_EQ(mounted.text, expected);
    // With the mount gone, o2's own file is back and unchanged.
    EXPECT_EQ(snapshot("o2"), o2);
  };
  refused("o1 empty");
  // A skip inside refused only ends that lambda; this return ends the test.
  if (::testing::Test::IsSkipped()) return;
  EXPECT_TRUE(fs::is_empty(project / "o1"));

  BinaryRun run = run_quillmere({"python", "-i", "spec.yaml", "-o", "o1"}, cwd);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  write_file(project / "o1/notes.txt", "mine\n");
  refused("o1 holding a client");
  EXPECT_TRUE(fs::exists(project / "o1/pet_store/__init__.py"));
}

// An output path where no directory can be made: a dry run fails with the
// error and exit code of the write, says nothing on standard output, and
// leaves the file in the way alone.
TEST(RoadsEndToEnd, DryRunFailsAsTheWriteWhereNoDirectoryCanBeMade) {
  const Project project;
  write_file(project / "spec.yaml", kSpec);
  // A regular file standing where a directory would be needed.
  write_file(project / "file", "mine\n");
  write_file(project / "quillmere.toml",
             "input = \"spec.yaml\"\n[python]\noutput = \"py\"\npackage_name = \"pets\"\n"
             "[typescript]\noutput = \"file/ts\"\npackage_name = \"pets\"\n");
  const std::string cwd = project.path().string();
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Each command runs with and without --dry-run and must fail the same way, with exit 3 and
  // nothing on standard output.
  const Case cases[] = {
      {{"python", "-i", "spec.yaml", "-o", "file"},
       "error: I/O error at file: Not a directory (os error 20)\n"},
      {{"typescript", "-i", "spec.yaml", "-o", "file"},
       "error: I/O error at file: Not a directory (os error 20)\n"},
      {{"python", "-i", "spec.yaml", "-o", "file/sub"},
       "error: I/O error at file/sub: Not a directory (os error 20)\n"},
      {{"python", "-i", "spec.yaml", "-o", "file/", "--force"},
       "error: I/O error at file/: File exists (os error 17)\n"},
      // The dry run ends before any report; the write after it leaves the
      // Python target written.
      {{"generate"}, "error: I/O error at " + cwd + "/file/ts: Not a directory (os error 20)\n"},
  };
  for (const Case& c : cases) {
    for (const bool dry_run : {true, false}) {
      std::vector<std::string> args = c.args;
      if (dry_run) args.emplace_back("--dry-run");
      std::string trace;
      for (const std::string& arg : args) trace += arg + " ";
      SCOPED_TRACE(trace);
      const BinaryRun run = run_quillmere(args, cwd);
      EXPECT_EQ(run.exit_code, 3);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, c.err);
      EXPECT_EQ(read_file(project / "file"), "mine\n");
      // Only the real generate run, which writes the python target before reaching the typescript
      // one, leaves py behind.
      EXPECT_EQ(fs::exists(project / "py"), c.args[0] == "generate" && !dry_run);
    }
  }
}

TEST(RoadsEndToEnd, ErrorsBeforeEmittingAndTheirExitCodes) {
  const Project project;
  write_file(project / "spec.yaml", kSpec);
  write_file(project / "out/spec.yaml", kSpec);
  const std::string cwd = project.path().string();
  for (const char* command : {"python", "typescript"}) {
    SCOPED_TRACE(command);
    // The same refusal as in-process, now with the program's error prefix and exit code 2.
    BinaryRun run = run_quillmere({command, "-i", "out/spec.yaml", "-o", "out"}, cwd);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "error: invalid configuration: input spec out/spec.yaml is inside the output "
              "directory out (would create a feedback loop)\n");
    run = run_quillmere({command, "-i", "missing.yaml", "-o", "gen"}, cwd);
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(run.err.rfind("error: I/O error at missing.yaml: ", 0), 0u) << run.err;
    EXPECT_FALSE(fs::exists(project / "gen"));
  }
  // A package name that is no Python identifier, or the name of a module
  // the package imports, is refused before anything is written.
  BinaryRun named =
      run_quillmere({"python", "-i", "spec.yaml", "-o", "gen", "--package-name", "My Client"}, cwd);
  // My Client is not an identifier, so it is refused; only a nonzero exit is checked.
  EXPECT_NE(named.exit_code, 0);
  EXPECT_EQ(named.out, "");
  EXPECT_FALSE(fs::exists(project / "gen"));
  // httpx is a module the generated code imports, so the given name is refused with exit 2.
  named = run_quillmere({"python", "-i", "spec.yaml", "-o", "gen", "--package-name", "httpx"}, cwd);
  EXPECT_EQ(named.exit_code, 2);
  EXPECT_EQ(named.out, "");
  EXPECT_EQ(named.err,
            "error: invalid configuration: package name \"httpx\" is the name of a module the "
            "generated code imports, which the package would hide or be hidden by\n");
  EXPECT_FALSE(fs::exists(project / "gen"));
  // generate, whose self-tests are on by default: tests is their directory.
  // Beside the modules of the interpreter and of pytest, a name Python
  // reads as another (NFKC).
  for (const char* name : {"pydantic", "tests", "anyio", "os", "test", "xxsubtype", "pluggy",
                           "conftest", "sitecustomize", "\uFF4A\uFF53\uFF4F\uFF4E"}) {
    SCOPED_TRACE(name);
    // Each name goes through a configuration file, so the generate road's checks apply, with
    // self-tests on.
    write_file(project / "named.toml", std::string("input = \"spec.yaml\"\n[python]\noutput = "
                                                   "\"gen\"\npackage_name = \"") + name + "\"\n");
    named = run_quillmere({"generate", "--config", "named.toml"}, cwd);
    EXPECT_EQ(named.exit_code, 2);
    EXPECT_EQ(named.out, "");
    // Only the start of the message is fixed; the reason after the quoted name differs between
    // names.
    EXPECT_EQ(named.err.rfind(std::string("error: invalid configuration: package name \"") + name + "\" ", 0), 0u)
        << named.err;
    EXPECT_FALSE(fs::exists(project / "gen"));
  }
  // A free name beside them is written.
  write_file(project / "named.toml",
             "input = \"spec.yaml\"\n[python]\noutput = \"gen\"\npackage_name = \"osprey\"\n");
  // osprey begins with os but collides with nothing, so it is written.
  named = run_quillmere({"generate", "--config", "named.toml"}, cwd);
  EXPECT_EQ(named.exit_code, 0) << named.err;
  EXPECT_TRUE(fs::exists(project / "gen/osprey/__init__.py"));
  fs::remove_all(project / "gen");
  fs::remove(project / "named.toml");

  // generate: no configuration found, then overlapping outputs in a dry run.
  BinaryRun run = run_quillmere({"generate", "--dry-run"}, cwd);
  // No configuration file exists yet, and a dry run reports that like any other run.
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.err,
            "error: invalid configuration: no quillmere config found (quillmere.toml, "
            "pyproject.toml [tool.quillmere], or package.json \"quillmere\")\n");
  write_file(project / "quillmere.toml",
      "input = \"spec.yaml\"\n[python]\noutput = \"gen\"\npackage_name = \"p\"\n"
      "[typescript]\noutput = \"gen/\"\npackage_name = \"t\"\n");
  // gen and gen/ are one directory spelled two ways; the trailing slash stays in the message.
  run = run_quillmere({"generate", "--dry-run"}, cwd);
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.out, "");
  // Discovery gives the configuration directory as an absolute path.
  EXPECT_EQ(run.err, "error: invalid configuration: the output directories of the python target (" +
                         cwd + "/gen) and the typescript target (" + cwd +
                         "/gen/) overlap; give each target a directory of its own, neither "
                         "inside the other\n");
  // A single --output cannot serve two targets.
  run = run_quillmere({"generate", "-o", "x"}, cwd);
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.err,
            "error: invalid configuration: --output cannot be used when multiple targets are "
            "enabled\n");
  EXPECT_FALSE(fs::exists(project / "gen"));
  EXPECT_FALSE(fs::exists(project / "x"));
}

// A title that derives a module Python finds before the package (the
// standard library's test package, pytest's pluggy, a built-in module)
// names it with a suffix, and the package imports from where pip would
// install it: after the standard library and the installed packages.
TEST(RoadsEndToEnd, PackagesNamedFromTitlesImport) {
  // QUILLMERE_PYTHON names the interpreter. Without it the test skips, and where CI is true it is
  // also marked failed.
  const char* python = std::getenv("QUILLMERE_PYTHON");
  if (python == nullptr || *python == '\0') {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string_view(ci) == "true") {
      ADD_FAILURE() << "QUILLMERE_PYTHON is not set";
    }
    GTEST_SKIP() << "QUILLMERE_PYTHON not set";
  }
  const Project project;
  const std::string cwd = project.path().string();
  struct Case {
    std::string title, package;
  };
  for (const Case& c : {Case{"Test", "test_client"}, Case{"Pluggy", "pluggy_client"},
                        Case{"Xxsubtype", "xxsubtype_client"}}) {
    SCOPED_TRACE(c.title);
    std::string spec = kSpec;
    spec.replace(spec.find("Pet Store"), 9, c.title);
    write_file(project / "spec.yaml", spec);
    fs::remove_all(project / "out");
    const BinaryRun generated = run_quillmere({"python", "-i", "spec.yaml", "-o", "out"}, cwd);
    ASSERT_EQ(generated.exit_code, 0) << generated.err;
    // The suffixed name from the title is the package directory that was written.
    EXPECT_TRUE(fs::exists(project / "out" / c.package / "__init__.py"));
    // -P keeps the current directory off the path.
    const BinaryRun run = run_program(
        python, {"-P", "-W", "error", "-c",
                 "import os, sys\nsys.path.append(os.path.abspath('out'))\nimport " + c.package +
                     " as package\nassert package.__file__.startswith(sys.path[-1] + os.sep)\n"
                     "assert package.Client is not None\n"},
        cwd);
    // The script fails if the import resolved anywhere but out, which is appended last to the
    // path, or if Client is missing; -W error turns warnings into failures.
    EXPECT_EQ(run.exit_code, 0) << run.err;
  }
}

}  // namespace
}  // namespace quillmere
