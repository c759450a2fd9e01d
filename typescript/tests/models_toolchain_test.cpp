// Generated model-side code checked by the real tools: tsc --strict over the
// modules and the serialization tests, node running the tests and parsing
// sample data through the zod schemas.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "models_support.h"
#include "operations/tag_groups.h"
#include "quillmere/typescript/emit.h"

namespace quillmere::ts {
namespace {

namespace fs = std::filesystem;

std::string node_modules() {
  const char* dir = std::getenv("QUILLMERE_NODE_MODULES");
  return dir == nullptr ? std::string() : std::string(dir);
}

// Skips the test outside CI when the toolchain is not installed; under CI a
// missing toolchain fails.
#define REQUIRE_NODE_TOOLCHAIN()                                                      \
  do {                                                                                \
    if (node_modules().empty()) {                                                     \
      const char* ci = std::getenv("CI");                                             \
      if (ci != nullptr && std::string(ci) == "true")                                 \
        FAIL() << "QUILLMERE_NODE_MODULES is not set (scripts/test.sh sets it)";      \
      GTEST_SKIP() << "QUILLMERE_NODE_MODULES is not set";                            \
    }                                                                                 \
  } while (false)

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

int run(const std::string& command, const fs::path& log) {
  return std::system((command + " > " + log.string() + " 2>&1").c_str());
}

// Writes the files into a fresh package directory wired to the toolchain.
fs::path package_dir(const std::string& name, const std::vector<quillmere::testing::TreeFile>& files) {
  const fs::path dir = fs::temp_directory_path() / ("quillmere-ts-models-" + std::to_string(::getpid())) / name;
  fs::remove_all(dir);
  for (const auto& [path, text] : files) write(dir / path, text);
  write(dir / "package.json", "{\"type\": \"module\"}\n");
  write(dir / "tsconfig.json",
        "{\n  \"compilerOptions\": {\n    \"target\": \"ES2022\",\n    \"module\": \"nodenext\",\n"
        "    \"moduleResolution\": \"nodenext\",\n    \"strict\": true,\n    \"skipLibCheck\": true,\n"
        "    \"verbatimModuleSyntax\": true,\n    \"allowImportingTsExtensions\": true,\n"
        "    \"rewriteRelativeImportExtensions\": true,\n    \"types\": [\"node\"],\n"
        "    \"outDir\": \"out\"\n  },\n  \"include\": [\"src\", \"tests\"]\n}\n");
  fs::create_directory_symlink(node_modules(), dir / "node_modules");
  return dir;
}

std::string tsc() { return node_modules() + "/.bin/tsc"; }

TEST(ModelsToolchain, KitchenSpecCompilesLoadsAndParses) {
  REQUIRE_NODE_TOOLCHAIN();
  const ApiModel model = testing::load_spec_file("models_toolchain/kitchen.yaml");
  auto files = testing::model_side_files(model, true, true);
  files.emplace_back("tests/parse.test.ts", quillmere::testing::read_text_file(
                                                std::string(QUILLMERE_TEST_DATA) + "/models_toolchain/parse.test.ts"));
  const fs::path dir = package_dir("kitchen", files);
  EXPECT_EQ(run("cd " + dir.string() + " && " + tsc() + " -p .", dir / "tsc.log"), 0)
      << quillmere::testing::read_text_file(dir / "tsc.log");
  EXPECT_EQ(run("cd " + dir.string() + " && node --test out/tests/", dir / "node.log"), 0)
      << quillmere::testing::read_text_file(dir / "node.log");
  // A failing package stays behind for a look.
  if (!HasFailure() && std::getenv("QUILLMERE_KEEP_PACKAGES") == nullptr) fs::remove_all(dir.parent_path());
}

// A whole generated package with zod and self-tests: its own tsconfig
// checks it, and its self-tests run compiled.  Self-tests the entry does not
// emit yet are added from their renderers.
void check_whole_package(const std::string& spec) {
  const ApiModel model = testing::load_spec_file(spec);
  TypeScriptOptions options;
  options.package_name = "generated";
  options.emit_zod = true;
  options.emit_self_tests = true;
  auto emitted = emit_typescript(model, options);
  ASSERT_TRUE(emitted.has_value()) << emitted.error().display();
  std::vector<quillmere::testing::TreeFile> files;
  bool has_tests = false;
  for (const auto& f : *emitted) {
    has_tests = has_tests || f.path.starts_with("tests/");
    files.emplace_back(f.path, f.contents);
  }
  if (!has_tests) {
    const TsNames names(model, true);
    const auto groups = group_operations_by_tag(model.operations, names);
    files.emplace_back("tests/serde.test.ts", render_ts_serialization_tests(model, names));
    files.emplace_back("tests/signatures.test.ts", *render_ts_signature_checks(model, groups, options));
    files.emplace_back("tests/client.test.ts", render_ts_client_tests(model, groups));
  }
  const fs::path dir = fs::temp_directory_path() /
                       ("quillmere-ts-models-" + std::to_string(::getpid())) / "package";
  fs::remove_all(dir);
  for (const auto& [path, text] : files) write(dir / path, text);
  fs::create_directory_symlink(node_modules(), dir / "node_modules");
  EXPECT_EQ(run("cd " + dir.string() + " && " + tsc() + " -p . --noEmit", dir / "tsc.log"), 0)
      << spec << "\n" << quillmere::testing::read_text_file(dir / "tsc.log");
  EXPECT_EQ(run("cd " + dir.string() + " && " + tsc() + " -p . --outDir out && node --test out/tests/",
                dir / "node.log"),
            0)
      << spec << "\n" << quillmere::testing::read_text_file(dir / "node.log");
  if (!::testing::Test::HasFailure() && std::getenv("QUILLMERE_KEEP_PACKAGES") == nullptr)
    fs::remove_all(dir.parent_path());
}

TEST(ModelsToolchain, GeneratedPackagesPassTheirSelfTests) {
  REQUIRE_NODE_TOOLCHAIN();
  for (const char* spec : {"self_tests_golden/spec.yaml", "zod_golden/spec.yaml",
                           "models_golden/spec.yaml", "models_toolchain/kitchen.yaml",
                           "long_names/spec.yaml", "models_toolchain/colliding_keys.yaml",
                           "models_toolchain/example_shapes.yaml"})
    check_whole_package(spec);
}

}  // namespace
}  // namespace quillmere::ts
