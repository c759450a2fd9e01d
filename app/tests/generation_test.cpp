// The pieces around generation that need no emitter: package names from the
// document, the feedback-loop check, the fixed option records, the merging
// and prefixing of target outcomes, hook selection, and the refusal and
// labelling that keep two targets apart.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "lib/generation.h"
#include "lib/targets.h"
#include "quillmere/core/case.h"
#include "quillmere/core/sha256.h"
#include "quillmere/core/yaml.h"
#include "support/private_mounts.h"
#include "support/scratch_dir.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

DocumentValue parse(const std::string& text) {
  auto document = parse_document(text);
  EXPECT_TRUE(document.has_value());
  return document.has_value() ? std::move(document).value() : DocumentValue{};
}

using test_support::InDir;

TEST(DefaultPackageName, FromTitleOrClient) {
  struct Case {
    const char* document;
    const char* snake;
    const char* kebab;
  };
  const Case cases[] = {
      {"info: {title: Pet Store}", "pet_store", "pet-store"},
      {"info: {title: 'Pet Store - OpenAPI 3.0'}", "pet_store_open_api_3_0",
       "pet-store-open-api-3-0"},
      {"info: {title: !custom Tagged Title}", "tagged_title", "tagged-title"},
      {"info: !!map {title: Mapped}", "mapped", "mapped"},
      {"info: {title: '2024 API'}", "client", "client"},
      {"info: {title: '123'}", "client", "client"},
      {"info: {title: ''}", "client", "client"},
      {"info: {title: '--- !!! ---'}", "client", "client"},
      {"info: {title: 'Ärger API'}", "client", "client"},
      // Neither pip nor npm takes a project name beyond ASCII.
      {"info: {title: 'Api für Zahlungen'}", "client", "client"},
      {"info: {title: 42}", "client", "client"},
      {"info: [title]", "client", "client"},
      {"openapi: 3.1.0", "client", "client"},
      {"[1, 2]", "client", "client"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    const DocumentValue document = parse(c.document);
    EXPECT_EQ(default_package_name(std::nullopt, document, to_snake_case, '_'), c.snake);
    EXPECT_EQ(default_package_name(std::nullopt, document, to_kebab_case, '-'), c.kebab);
  }
  // A given name is used exactly as given, blank, case and all.
  const DocumentValue titled = parse("info: {title: Pet Store}");
  EXPECT_EQ(default_package_name("My Client", titled, to_snake_case, '_'), "My Client");
  EXPECT_EQ(default_package_name("", titled, to_kebab_case, '-'), "");
}

// The package is named after the title: a title whose name would be longer
// than npm takes (or a file name may be) is cut, and the eight hex
// digits of the whole name's hash keep two such titles apart.  Up to the
// limit a name is kept whole.
TEST(DefaultPackageName, LongTitlesAreBounded) {
  std::string words;
  for (int i = 0; i < 32; ++i) words += "Extremely ";
  const std::string title = words.substr(0, 319);
  const DocumentValue document = parse("info: {title: '" + title + "'}");
  const std::string snake = to_snake_case(title);
  const std::string kebab = to_kebab_case(title);
  ASSERT_GT(snake.size(), kMaxTitlePackageNameBytes);
  const std::string python = default_package_name(std::nullopt, document, to_snake_case, '_');
  const std::string typescript = default_package_name(std::nullopt, document, to_kebab_case, '-');
  EXPECT_EQ(python.size(), kMaxTitlePackageNameBytes);
  EXPECT_EQ(python, snake.substr(0, kMaxTitlePackageNameBytes - 9) + "_" + sha256_hex(snake).substr(0, 8));
  EXPECT_EQ(typescript, kebab.substr(0, kMaxTitlePackageNameBytes - 9) + "-" + sha256_hex(kebab).substr(0, 8));
  const DocumentValue other = parse("info: {title: '" + title.substr(0, 318) + "X'}");
  EXPECT_NE(default_package_name(std::nullopt, other, to_snake_case, '_'), python);

  const std::string at_limit(kMaxTitlePackageNameBytes, 'a');
  EXPECT_EQ(default_package_name(std::nullopt, parse("info: {title: " + at_limit + "}"),
                                 to_snake_case, '_'),
            at_limit);
}

TEST(FixedOptions, SingleSpecSubcommands) {
  const PythonOptions python = single_spec_python_options("pets");
  EXPECT_TRUE(python.rules.empty());
  EXPECT_EQ(python.package_name, "pets");
  EXPECT_TRUE(python.emit_pyproject);
  EXPECT_FALSE(python.emit_self_tests);
  EXPECT_EQ(python.method_naming, MethodNaming::SnakeCase);

  const TypeScriptOptions typescript = single_spec_typescript_options("pets");
  EXPECT_TRUE(typescript.rules.empty());
  EXPECT_EQ(typescript.package_name, "pets");
  EXPECT_TRUE(typescript.emit_package_json);
  EXPECT_TRUE(typescript.emit_tsconfig);
  EXPECT_FALSE(typescript.emit_self_tests);
  EXPECT_FALSE(typescript.emit_zod);
  EXPECT_EQ(typescript.method_naming, MethodNaming::CamelCase);

  EXPECT_EQ(no_config_sha256(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Generation, LoadingErrorsComeBeforeTheEmitter) {
  const Result<GeneratedClient> python =
      generate_python(parse("openapi: 3.2.0\n"), single_spec_python_options("p"));
  ASSERT_FALSE(python.has_value());
  EXPECT_EQ(python.error().display(),
            "unsupported OpenAPI version \"3.2.0\"; quillmere supports 3.0.x and 3.1.x");
  const Result<GeneratedClient> typescript = generate_typescript(
      parse("openapi: 3.1.0\ninfo: {title: T}\n"), single_spec_typescript_options("t"));
  ASSERT_FALSE(typescript.has_value());
  EXPECT_EQ(typescript.error().display(),
            "invalid spec at #/info/version: missing `info.version`");
}

TEST(FeedbackLoop, InputInsideOutputIsRefused) {
  const test_support::ScratchDir scratch("quillmere-feedback");
  fs::create_directories(scratch / "out/sub");
  fs::create_directories(scratch / "out2");
  fs::create_directories(scratch / "elsewhere");
  for (const char* file : {"out/spec.yaml", "out/sub/spec.yaml", "out2/spec.yaml", "spec.yaml"}) {
    std::ofstream(scratch / file) << "openapi: 3.1.0\n";
  }
  fs::create_symlink(scratch / "out", scratch / "link-to-out");
  const InDir in(scratch.path());

  struct Case {
    const char* input;
    const char* output;
    bool refused;
  };
  const Case cases[] = {
      {"out/spec.yaml", "out", true},
      {"out/sub/spec.yaml", "out", true},
      {"out/sub/spec.yaml", "out/", true},
      {"./out/spec.yaml", "out/.", true},
      {"elsewhere/../out/spec.yaml", "out", true},
      // Links are resolved on both sides.
      {"link-to-out/spec.yaml", "out", true},
      {"out/spec.yaml", "link-to-out", true},
      // Whole components: out2 is not inside out.
      {"out2/spec.yaml", "out", false},
      {"spec.yaml", "out", false},
      // An output directory that does not exist yet is made absolute.
      {"spec.yaml", "new/dir", false},
      {"out/spec.yaml", "missing/../out", true},
      // An input that cannot be made canonical is left to the read.
      {"out/missing.yaml", "out", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " in " + c.output);
    const Status status = check_feedback_loop(fs::path(c.input), fs::path(c.output));
    if (!c.refused) {
      EXPECT_TRUE(status.has_value()) << status.error().display();
      continue;
    }
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().exit_code(), 2);
    EXPECT_EQ(status.error().display(),
              std::string("invalid configuration: input spec ") + c.input +
                  " is inside the output directory " + c.output + " (would create a feedback loop)");
  }

  // No input (an input command): nothing to check.
  EXPECT_TRUE(check_feedback_loop(std::nullopt, "out").has_value());
  const Status empty = check_feedback_loop(fs::path("spec.yaml"), fs::path());
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().display(), "I/O error at : cannot make an empty path absolute");
}

TEST(MergeOutcome, PrefixesEveryPathListAndKeepsOrder) {
  Outcome python;
  python.written = {"pkg/b.py", "pkg/a.py"};
  python.deleted = {"old.py"};
  python.blocked = {"pkg/edited.py"};
  python.unchanged = {"pyproject.toml"};
  python.warnings = {"something about old.py"};
  Outcome typescript;
  typescript.written = {"src/index.ts"};
  typescript.unchanged = {"package.json"};
  typescript.warnings = {"another"};

  Outcome merged;
  merge_outcome(merged, python, "/proj/gen/py");
  merge_outcome(merged, typescript, "ts/");
  Outcome expected;
  // Appended in the targets' own order, not sorted again; "/" is the joint
  // even after a trailing separator.
  expected.written = {"/proj/gen/py/pkg/b.py", "/proj/gen/py/pkg/a.py", "ts//src/index.ts"};
  expected.deleted = {"/proj/gen/py/old.py"};
  expected.blocked = {"/proj/gen/py/pkg/edited.py"};
  expected.unchanged = {"/proj/gen/py/pyproject.toml", "ts//package.json"};
  expected.warnings = {"something about old.py", "another"};
  EXPECT_EQ(merged, expected);

  // A directory whose path is not valid UTF-8 leaves its entries unprefixed.
  Outcome raw;
  merge_outcome(raw, typescript, fs::path(std::string("gen\xff")));
  EXPECT_EQ(raw.written, std::vector<std::string>{"src/index.ts"});
  EXPECT_EQ(prefix_report_path("", "a.py"), "a.py");
  EXPECT_EQ(prefix_report_path("gen", "a.py"), "gen/a.py");
}

TEST(SelectPostEmitHook, ConfiguredUnlessSuppressed) {
  const std::vector<std::string> argv{"ruff", "format", "{output}"};
  EXPECT_EQ(select_post_emit_hook(false, argv, "conf"), (PostEmitHook{argv, "conf"}));
  EXPECT_EQ(select_post_emit_hook(true, argv, "conf"), std::nullopt);
  EXPECT_EQ(select_post_emit_hook(false, std::nullopt, "conf"), std::nullopt);
  // An empty list is passed on for the writer to refuse.
  EXPECT_EQ(select_post_emit_hook(false, std::vector<std::string>{}, ""),
            (PostEmitHook{{}, ""}));
}

TEST(SeparateOutputs, SameOrNestedDirectoriesAreRefused) {
  const test_support::ScratchDir scratch("quillmere-outputs");
  const InDir in(scratch.path());
  struct Case {
    fs::path python;
    fs::path typescript;
    bool refused;
  };
  const Case cases[] = {
      {"gen", "gen", true},
      {"gen", "gen/", true},
      {"./gen", "gen/.", true},
      {"gen", "gen/ts", true},
      {"gen/py", "gen", true},
      {"a/../gen", "gen", true},
      {scratch / "gen", "gen", true},
      {"", ".", true},
      {"", "ts", true},
      {"gen", "gen2", false},
      {"gen/py", "gen/ts", false},
      {"py", "ts", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.python.string() + " / " + c.typescript.string());
    const Status status = check_separate_outputs(c.python, c.typescript);
    EXPECT_EQ(status.has_value(), !c.refused);
    if (c.refused && !status.has_value()) {
      EXPECT_EQ(status.error().exit_code(), 2);
      EXPECT_EQ(status.error().display(),
                "invalid configuration: the output directories of the python target (" +
                    c.python.string() + ") and the typescript target (" + c.typescript.string() +
                    ") overlap; give each target a directory of its own, neither inside the other");
    }
  }
}

// Two spellings of one directory through symbolic links, on real links: a
// link to the other target's directory (also before that directory exists),
// a link in the middle of the path, and ".." taken after a link, which
// lexical normalisation would take before it.  A refusal has the same text
// as for one directory spelled two ways, naming the paths as given.
TEST(SeparateOutputs, OneDirectoryThroughSymbolicLinksIsRefused) {
  const test_support::ScratchDir scratch("quillmere-linked-outputs");
  const InDir in(scratch.path());
  for (const char* dir : {"o1", "x/sub", "d1", "d2"}) fs::create_directories(dir);
  fs::create_symlink("o1", "o2");
  fs::create_symlink(scratch / "o1", "abs");
  fs::create_symlink("o2", "chain");
  fs::create_symlink("later", "ahead");  // "later" is made by a write
  fs::create_symlink(".", "up");
  fs::create_symlink("x/sub", "l");
  fs::create_symlink("x", "mid");
  fs::create_symlink("d1", "p");
  fs::create_symlink("d2", "t");
  fs::create_symlink("loop2", "loop");
  fs::create_symlink("loop", "loop2");
  struct Case {
    fs::path python;
    fs::path typescript;
    bool refused;
  };
  const Case cases[] = {
      {"o1", "o2", true},
      {"o2", "o1", true},
      {"o1", "o2/ts", true},
      {"o2/py", "o1", true},
      {"o1", "abs", true},
      {"o1", "chain/", true},
      {scratch / "chain/py", "o1", true},
      {"later", "ahead", true},
      {"later/py/models", "ahead/py", true},
      {"gen", "up/gen", true},
      {"x/sub/gen", "mid/sub/gen", true},
      {"x/o1", "l/../o1", true},
      // Spelled as one directory: refused as before, though l/.. is x.
      {"o1", "l/../o1", true},
      {"later/py", "ahead/ts", false},
      {"x/o1", "l/../o2", false},
      {"p", "t", false},
      {"d1", "t", false},
      {"p/py", "d1/ts", false},
      // A loop of links resolves to nothing: the spelling decides.
      {"loop/py", "o1", false},
      {"loop/py", "loop/py/", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.python.string() + " / " + c.typescript.string());
    const Status status = check_separate_outputs(c.python, c.typescript);
    EXPECT_EQ(status.has_value(), !c.refused);
    if (c.refused && !status.has_value()) {
      EXPECT_EQ(status.error().exit_code(), 2);
      EXPECT_EQ(status.error().display(),
                "invalid configuration: the output directories of the python target (" +
                    c.python.string() + ") and the typescript target (" + c.typescript.string() +
                    ") overlap; give each target a directory of its own, neither inside the other");
    }
  }
  EXPECT_FALSE(fs::exists(scratch / "later"));
}

// One directory under two names through bind mounts, which only the
// directories' device and inode tell apart from two directories: b shows a,
// and m shows the scratch directory itself.  Refused as the same directory
// or one inside the other, also where the names below the nearest existing
// directory are still to be made; siblings are not.
TEST(SeparateOutputs, OneDirectoryThroughABindMountIsRefused) {
  const test_support::ScratchDir scratch("quillmere-mounted-outputs");
  const InDir in(scratch.path());
  for (const char* dir : {"a/sub", "b", "m", "other"}) fs::create_directories(dir);
  struct Case {
    fs::path python;
    fs::path typescript;
    bool refused;
  };
  const Case cases[] = {
      {"a", "b", true},
      {"b/", "a", true},
      {"a/sub", "b", true},
      {"a", "b/sub", true},
      {"a/new", "b/new", true},
      {"a/new/py", "b/new", true},
      {"b", "a/new/ts", true},
      {"a", "m/a", true},
      {"m/a/sub", "b", true},
      {"py", "m/py", true},
      {"gen/py/models", "m/gen", true},
      {"a/py", "b/ts", false},
      {"a/sub", "b/new", false},
      {"a/new/py", "b/new/ts", false},
      {"py", "m/ts", false},
      {"a", "other", false},
      {"b", "m/other", false},
      // m shows no mount made below the scratch directory: m/b is the
      // empty b, not a.
      {"m/b/sub", "a", false},
  };
  std::string expected;
  for (const Case& c : cases) {
    expected += c.python.string() + " / " + c.typescript.string() + ": ";
    expected += c.refused ? "invalid configuration: the output directories of the python target (" +
                                c.python.string() + ") and the typescript target (" +
                                c.typescript.string() +
                                ") overlap; give each target a directory of its own, neither "
                                "inside the other (exit code 2)\n"
                          : "accepted\n";
  }
  const MountedRun run = with_bind_mounts({{"a", "b"}, {".", "m"}}, [&] {
    std::string seen;
    for (const Case& c : cases) {
      const Status status = check_separate_outputs(c.python, c.typescript);
      seen += c.python.string() + " / " + c.typescript.string() + ": ";
      seen += status.has_value() ? std::string("accepted")
                                 : status.error().display() + " (exit code " +
                                       std::to_string(status.error().exit_code()) + ")";
      seen += '\n';
    }
    return seen;
  });
  if (!run.mounted) GTEST_SKIP() << "bind mounts are not allowed here: " << run.text;
  EXPECT_EQ(run.text, expected);
  // The mounts ended with the child, and nothing was made.
  EXPECT_TRUE(fs::is_empty("b"));
  EXPECT_TRUE(fs::is_empty("m"));
  EXPECT_FALSE(fs::exists("a/new"));
}

TEST(TargetLabels, HookMessagesNameTheirTarget) {
  Outcome outcome;
  outcome.warnings = {"post-emit hook removed pkg/a.py; dropped from manifest",
                      "manifest entry \"../x\" is not a relative path inside the output "
                      "directory; left alone"};
  prefix_hook_warnings(outcome, "/proj/gen");
  EXPECT_EQ(outcome.warnings[0], "post-emit hook removed /proj/gen/pkg/a.py; dropped from manifest");
  EXPECT_EQ(outcome.warnings[1],
            "manifest entry \"../x\" is not a relative path inside the output directory; left "
            "alone");

  const PostEmitHook hook{{"{output}/fmt.sh", "{output}"}, "conf"};
  const fs::path out = "/proj/gen";
  const CoreError failed = CoreError::input_command_failed("fmt /proj/gen", 1, "");
  const CoreError empty = CoreError::invalid_config("post_emit_hook is empty");
  const CoreError not_started = CoreError::io("/proj/gen/fmt.sh", "No such file or directory");
  const CoreError write_failed = CoreError::io("/proj/gen/pkg/a.py", "Permission denied");
  const CoreError lock = CoreError::message("timed out after 30s waiting for the lock at x");
  EXPECT_TRUE(is_hook_error(failed, hook, out));
  EXPECT_TRUE(is_hook_error(empty, hook, out));
  EXPECT_TRUE(is_hook_error(not_started, hook, out));
  EXPECT_FALSE(is_hook_error(write_failed, hook, out));
  EXPECT_FALSE(is_hook_error(lock, hook, out));
  EXPECT_FALSE(is_hook_error(failed, std::nullopt, out));

  // The text is kept and the target added; the kind, and so the exit code,
  // stays.
  const CoreError labelled = with_target(failed, Language::Python);
  EXPECT_EQ(labelled.display(),
            "input command \"fmt /proj/gen\" failed with exit code: 1: (python target)");
  EXPECT_EQ(labelled.exit_code(), 1);
  EXPECT_EQ(with_target(empty, Language::Typescript).display(),
            "invalid configuration: post_emit_hook is empty (typescript target)");
  EXPECT_EQ(with_target(empty, Language::Typescript).exit_code(), 2);
  EXPECT_EQ(with_target(not_started, Language::Python).display(),
            "I/O error at /proj/gen/fmt.sh: No such file or directory (python target)");
  EXPECT_EQ(with_target(not_started, Language::Python).exit_code(), 3);
}

}  // namespace
}  // namespace quillmere
