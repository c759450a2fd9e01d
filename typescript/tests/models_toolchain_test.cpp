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

// The estimate that decides which zod constants are annotated, held against
// the declaration files the compiler wrote (with `declaration` on, as the
// package's tsconfig has it): for every constant left to inference whose
// type is written in more than a thousand characters, the estimate lies
// within a few percent, and above rather than below.
void expect_inferred_lengths_as_written(const ApiModel& model, const fs::path& declarations,
                                        const std::string& label) {
  const TsNames names(model, true);
  for (std::size_t i = 0; i < model.schemas.size(); ++i) {
    const auto& [name, schema] = model.schemas.entry(i);
    if (names.is_annotated_at(i) || !schema.type_params.empty()) continue;
    const fs::path file = declarations / (names.at(i).file_stem + ".d.ts");
    const std::string text = quillmere::testing::read_text_file(file);
    const std::string head = "export declare const " + names.at(i).schema_const + ": ";
    const std::size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos) << label << ": " << file;
    // The type as written, without the indentation and line breaks.
    std::size_t written = 0;
    bool line_start = false;
    for (std::size_t k = at + head.size(); k < text.size(); ++k) {
      const char c = text[k];
      if (c == '\n') {
        line_start = true;
      } else if (!(line_start && c == ' ')) {
        line_start = false;
        ++written;
      }
    }
    written -= 1;  // the closing ";"
    if (written < 1000) continue;
    const double ratio = static_cast<double>(names.inferred_length_at(i)) / static_cast<double>(written);
    EXPECT_TRUE(ratio >= 0.98 && ratio <= 1.1)
        << label << ": " << name << " estimated " << names.inferred_length_at(i) << ", written " << written;
  }
}

// A whole generated package with zod and self-tests: its own tsconfig
// (strict) checks it, and its self-tests run compiled, with `extra_test`
// (a file under the test data) beside them.  Self-tests the entry does not
// emit yet are added from their renderers.
void check_whole_package(const ApiModel& model, const std::string& label,
                         const std::string& extra_test = {}) {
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
  if (!extra_test.empty()) {
    files.emplace_back("tests/" + fs::path(extra_test).filename().string(),
                       quillmere::testing::read_text_file(std::string(QUILLMERE_TEST_DATA) + "/" + extra_test));
  }
  const fs::path dir = fs::temp_directory_path() /
                       ("quillmere-ts-models-" + std::to_string(::getpid())) / "package";
  fs::remove_all(dir);
  for (const auto& [path, text] : files) write(dir / path, text);
  fs::create_directory_symlink(node_modules(), dir / "node_modules");
  EXPECT_EQ(run("cd " + dir.string() + " && " + tsc() + " -p . --noEmit", dir / "tsc.log"), 0)
      << label << "\n" << quillmere::testing::read_text_file(dir / "tsc.log");
  EXPECT_EQ(run("cd " + dir.string() + " && " + tsc() + " -p . --outDir out && node --test out/tests/",
                dir / "node.log"),
            0)
      << label << "\n" << quillmere::testing::read_text_file(dir / "node.log");
  expect_inferred_lengths_as_written(model, dir / "out" / "src" / "schemas", label);
  if (!::testing::Test::HasFailure() && std::getenv("QUILLMERE_KEEP_PACKAGES") == nullptr)
    fs::remove_all(dir.parent_path());
}

void check_whole_package(const std::string& spec) { check_whole_package(testing::load_spec_file(spec), spec); }

// A configuration object of `sections` sections, each with records of
// routes whose entries nest objects that also take additional members (a
// catchall, in zod) and unions, most of it through references (z.lazy).
// No schema is large, but the configuration's inferred type would be far
// longer than TypeScript writes out.
std::string configuration_spec(int sections) {
  std::string out =
      "openapi: 3.1.0\n"
      "info: {title: Settings, version: 1.0.0}\n"
      "paths:\n"
      "  /config:\n"
      "    get:\n"
      "      operationId: getConfig\n"
      "      responses:\n"
      "        '200':\n"
      "          description: ok\n"
      "          content: {application/json: {schema: {$ref: '#/components/schemas/Config'}}}\n"
      "components:\n"
      "  schemas:\n"
      "    Config:\n"
      "      type: object\n"
      "      properties:\n";
  for (int i = 0; i < sections; ++i) {
    out += "        section" + std::to_string(i) + ": {$ref: '#/components/schemas/Section" +
           std::to_string(i) + "'}\n";
  }
  out +=
      "    Endpoint:\n"
      "      type: object\n"
      "      required: [url]\n"
      "      properties:\n"
      "        url: {type: string}\n"
      "        timeoutMs: {type: integer, minimum: 0}\n"
      "        headers: {type: object, additionalProperties: {type: string}}\n"
      "    Match:\n"
      "      anyOf:\n"
      "        - {type: string}\n"
      "        - {type: object, properties: {prefix: {type: string}, methods: {type: array, items: {type: string}}}}\n";
  // A route: a weight, a target, a nested route two levels down, and
  // additional members that are integers or matches.
  const auto route = [](const std::string& pad, int depth, const auto& self) -> std::string {
    std::string text = pad + "type: object\n" + pad + "properties:\n" + pad + "  weight: {type: integer}\n" +
                       pad + "  target: {$ref: '#/components/schemas/Endpoint'}\n";
    if (depth > 0) text += pad + "  next:\n" + self(pad + "    ", depth - 1, self);
    text += pad + "additionalProperties:\n" + pad +
            "  oneOf: [{type: integer}, {$ref: '#/components/schemas/Match'}]\n";
    return text;
  };
  for (int i = 0; i < sections; ++i) {
    out += "    Section" + std::to_string(i) +
           ":\n"
           "      type: object\n"
           "      properties:\n"
           "        enabled: {type: boolean}\n"
           "        mode: {type: string, enum: [off, shadow, enforce]}\n"
           "        routes:\n"
           "          type: object\n"
           "          additionalProperties:\n" +
           route("            ", 2, route);
  }
  return out;
}

// Only the configuration is annotated with its declared type: its sections
// are far from the limit.  In the other fixtures only recursive schemas
// are, and the wide schema of many levels in the kitchen spec.
TEST(ModelsToolchain, OnlyTypesTooLongToWriteAreAnnotated) {
  const ApiModel model = testing::load_spec(configuration_spec(30));
  const TsNames names(model, true);
  EXPECT_TRUE(names.recursive().empty());
  EXPECT_EQ(names.annotated(), (std::set<std::string>{"Config"}));
  const std::pair<const char*, std::set<std::string>> others[] = {
      {"self_tests_golden/spec.yaml", {}},
      {"zod_golden/spec.yaml", {}},
      {"models_golden/spec.yaml", {}},
      {"models_toolchain/kitchen.yaml", {"Deep4"}},
  };
  for (const auto& [spec, expected] : others) {
    const ApiModel other = testing::load_spec_file(spec);
    const TsNames other_names(other, true);
    std::set<std::string> not_recursive;
    for (const std::string& name : other_names.annotated())
      if (!other_names.recursive().contains(name)) not_recursive.insert(name);
    EXPECT_EQ(not_recursive, expected) << spec;
  }
}

TEST(ModelsToolchain, ConfigurationOfThirtySectionsCompilesAndValidates) {
  REQUIRE_NODE_TOOLCHAIN();
  check_whole_package(testing::load_spec(configuration_spec(30)), "configuration of thirty sections",
                      "models_toolchain/config_sections.test.ts");
}

TEST(ModelsToolchain, GeneratedPackagesPassTheirSelfTests) {
  REQUIRE_NODE_TOOLCHAIN();
  for (const char* spec : {"self_tests_golden/spec.yaml", "zod_golden/spec.yaml",
                           "models_golden/spec.yaml", "models_toolchain/kitchen.yaml",
                           "long_names/spec.yaml", "models_toolchain/colliding_keys.yaml",
                           "models_toolchain/example_shapes.yaml", "runtime_node/unions_spec.yaml",
                           "runtime_node/proto_spec.yaml", "../../../examples/petshop.yaml"})
    check_whole_package(spec);
}

}  // namespace
}  // namespace quillmere::ts
