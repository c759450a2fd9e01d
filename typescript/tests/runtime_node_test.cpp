// Generated packages under the real toolchain: each package is checked with
// `tsc --noEmit` under its own tsconfig.json, then compiled together with
// our TypeScript tests (and its own self-tests, when generated) and run with
// `node --test`.  The toolchain (TypeScript, zod, @types/node) comes from
// the node_modules directory in QUILLMERE_NODE_MODULES (scripts/node-env.sh);
// without it the tests skip, except under CI=true, where they fail.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "emit_support.h"
#include "quillmere/typescript/emit.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> node_modules() {
  const char* dir = std::getenv("QUILLMERE_NODE_MODULES");
  if (dir == nullptr || *dir == '\0') return std::nullopt;
  return fs::path(dir);
}

bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

// A path as one single-quoted shell word.
std::string shell_word(const fs::path& path) {
  std::string out = "'";
  for (char c : path.string()) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs a shell command bounded to five minutes, standard error merged in.
CommandResult run(const std::string& command) {
  CommandResult result;
  const std::string bounded = "timeout 300 " + command + " 2>&1";
  FILE* pipe = ::popen(bounded.c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
    result.output.append(buffer.data(), n);
  }
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Compiles the tests with the package into out/: the package's settings,
// Node's types, and emitting on.
constexpr std::string_view kTestTsconfig = R"({
  "extends": "./tsconfig.json",
  "compilerOptions": {
    "types": ["node"],
    "outDir": "out",
    "declaration": false,
    "noEmit": false
  },
  "include": ["src", "tests"]
}
)";

struct PackageCase {
  fs::path spec;                        // under runtime_node/, unless absolute
  TypeScriptOptions options;
  std::vector<std::string> test_files;  // under runtime_node/, copied into tests/ with local_server.ts
  std::vector<fs::path> data_files;     // copied into the package's root
};

// Files of the source tree shared by both clients' tests.
fs::path source_file(std::string_view relative) { return fs::path(QUILLMERE_SOURCE_DIR) / relative; }

// Generates the package, checks it and runs its tests; every failure is
// reported with the toolchain's output.
void check_package(const PackageCase& c) {
  const std::optional<fs::path> modules = node_modules();
  if (!modules) {
    if (in_ci()) FAIL() << "QUILLMERE_NODE_MODULES is not set (run scripts/node-env.sh)";
    GTEST_SKIP() << "QUILLMERE_NODE_MODULES is not set; export it from scripts/node-env.sh";
  }
  const fs::path data = ts_test::data_dir() / "runtime_node";
  const ApiModel model = ts_test::load_spec_file(c.spec.is_absolute() ? c.spec : data / c.spec);
  auto files = emit_typescript(model, c.options);
  ASSERT_TRUE(files.has_value()) << files.error().display();

  ts_test::ScratchDir dir("quillmere-ts-node");
  const fs::path root = dir.path();
  for (const GeneratedFile& f : *files) write_file(root / f.path, f.contents);
  fs::create_directory_symlink(*modules, root / "node_modules");
  std::vector<std::string> compiled_tests;
  for (const GeneratedFile& f : *files) {
    if (f.path.starts_with("tests/") && f.path.ends_with(".test.ts")) {
      compiled_tests.push_back(f.path.substr(0, f.path.size() - 3) + ".js");
    }
  }
  // The server the tests that go over a socket share (not a test itself).
  write_file(root / "tests" / "local_server.ts", testing::read_text_file(data / "local_server.ts"));
  for (const std::string& name : c.test_files) {
    write_file(root / "tests" / name, testing::read_text_file(data / name));
    compiled_tests.push_back("tests/" + name.substr(0, name.size() - 3) + ".js");
  }
  for (const fs::path& file : c.data_files) {
    write_file(root / file.filename(), testing::read_text_file(file));
  }
  write_file(root / "tsconfig.test.json", kTestTsconfig);

  const std::string tsc = "node " + shell_word(*modules / "typescript" / "bin" / "tsc");
  const CommandResult check = run(tsc + " --noEmit -p " + shell_word(root));
  ASSERT_EQ(check.status, 0) << "tsc --noEmit failed on the generated package:\n" << check.output;
  const CommandResult build = run(tsc + " -p " + shell_word(root / "tsconfig.test.json"));
  ASSERT_EQ(build.status, 0) << "compiling the tests failed:\n" << build.output;

  std::string node = "node --test";
  for (const std::string& t : compiled_tests) node += " " + shell_word(root / "out" / t);
  const CommandResult tests = run(node);
  EXPECT_EQ(tests.status, 0) << tests.output;
  std::smatch pass;
  ASSERT_TRUE(std::regex_search(tests.output, pass, std::regex("# pass ([0-9]+)")))
      << tests.output;
  EXPECT_GT(std::stoi(pass[1].str()), 0) << "no test ran:\n" << tests.output;
  EXPECT_NE(tests.output.find("# fail 0"), std::string::npos) << tests.output;
}

TEST(RuntimeNode, ClientRuntimeBehaviour) {
  check_package({"runtime_spec.yaml", ts_test::options(false, true), {"runtime.test.ts"}, {}});
}

TEST(RuntimeNode, CollidingNamesAndHostileTextCompileAndWork) {
  check_package({"names_spec.yaml", ts_test::options(true, true), {"names.test.ts"}, {}});
}

TEST(RuntimeNode, QueryValuesDateTimesLargeIntegersAndInheritedNames) {
  check_package({"sound_spec.yaml", ts_test::options(true, true), {"sound.test.ts"}, {}});
}

// The table of calls both clients must put on the wire alike, with and
// without zod (which decides whether an empty success is validated).
TEST(RuntimeNode, SharedTableOfCallsOnTheWire) {
  for (const bool zod : {false, true}) {
    SCOPED_TRACE(zod ? "with zod" : "without zod");
    check_package({source_file("testing/wire/spec.yaml"), ts_test::options(zod, false), {"wire.test.ts"},
                   {source_file("testing/wire/calls.json")}});
  }
}

// Discriminated unions validate by their tag: the bundled example against a
// server, and the shapes documents use.
TEST(RuntimeNode, DiscriminatedUnionsValidateByTheirTag) {
  check_package({source_file("examples/petshop.yaml"), ts_test::options(true, true), {"petshop.test.ts"}, {}});
  check_package({"unions_spec.yaml", ts_test::options(true, true), {"unions.test.ts"}, {}});
}

TEST(RuntimeNode, ParametersAndMembersNamedLikeInheritedMembers) {
  for (const bool zod : {false, true}) {
    SCOPED_TRACE(zod ? "with zod" : "without zod");
    check_package({"proto_spec.yaml", ts_test::options(zod, true), {"proto.test.ts"}, {}});
  }
}

// Members declared without `type: object`, decoded from a server, with and
// without zod.
TEST(RuntimeNode, DeclaredMembersAreKept) {
  for (const bool zod : {false, true}) {
    SCOPED_TRACE(zod ? "with zod" : "without zod");
    check_package({source_file("testing/members/spec.yaml"), ts_test::options(zod, true), {"members.test.ts"}, {}});
  }
}

// 3.0 `nullable: true` beside compositions and references takes null,
// with and without zod.
TEST(RuntimeNode, NullableBesideCompositionsTakesNull) {
  for (const bool zod : {false, true}) {
    SCOPED_TRACE(zod ? "with zod" : "without zod");
    check_package({source_file("testing/nullable/spec.yaml"), ts_test::options(zod, true), {"nullable.test.ts"}, {}});
  }
}

// Maps whose values lead back to their own type alias, in unions, nullable,
// in intersections and nested: the package compiles with and without zod,
// and values decode through the schemas and the client.
TEST(RuntimeNode, MapsLeadingBackToTheirAlias) {
  const fs::path data = ts_test::data_dir() / "recursive_maps";
  for (const bool zod : {false, true}) {
    SCOPED_TRACE(zod ? "with zod" : "without zod");
    // The tests read the zod schemas; without zod the package's own run.
    const auto tests = [&](const char* file) {
      return zod ? std::vector<std::string>{file} : std::vector<std::string>{};
    };
    check_package({data / "spec.yaml", ts_test::options(zod, true), tests("recursive_maps.test.ts"), {}});
    check_package(
        {data / "spec30.yaml", ts_test::options(zod, true), tests("recursive_maps_30.test.ts"), {}});
  }
}

// Text holding the characters that make source read differently from what
// it does, in every kind of literal (a spec shared with the Python tests).
TEST(RuntimeNode, LiteralsHoldTheDocumentsTextWithAndWithoutZod) {
  for (const bool zod : {false, true}) {
    SCOPED_TRACE(zod ? "with zod" : "without zod");
    check_package({source_file("testing/literals/spec.yaml"), ts_test::options(zod, true), {"literals.test.ts"}, {}});
  }
}

// A request body may leave out the members its schema gives defaults, with
// and without zod; with zod a response holds them.
TEST(RuntimeNode, BodiesLeaveOutDefaultedMembers) {
  for (const bool zod : {false, true}) {
    SCOPED_TRACE(zod ? "with zod" : "without zod");
    std::vector<std::string> tests = {"bodies.test.ts"};
    if (zod) tests.push_back("bodies_zod.test.ts");
    check_package({"bodies_spec.yaml", ts_test::options(zod, true), tests, {}});
  }
}

TEST(RuntimeNode, GeneratedClientWithZodAgainstRealServer) {
  check_package({"e2e_spec.yaml", ts_test::options(true, true), {"e2e.test.ts"}, {}});
}

}  // namespace
}  // namespace quillmere
