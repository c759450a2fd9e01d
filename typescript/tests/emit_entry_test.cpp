// The emitter entry: the file list and its order, and the packaging files
// for every combination of the flags they depend on.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <string>
#include <vector>

#include "emit_support.h"
#include "lib/packaging.h"
#include "quillmere/typescript/emit.h"

namespace quillmere {
namespace {

constexpr std::string_view kTwoSchemasOneTag = R"(
openapi: 3.1.0
info: {title: Order, version: "3.1.4"}
paths:
  /pets:
    get:
      operationId: listPets
      tags: [pets]
      responses:
        "200": {description: ok, content: {application/json: {schema: {$ref: "#/components/schemas/Pet"}}}}
components:
  schemas:
    Pet: {type: object, properties: {name: {type: string}}}
    Error: {type: object, properties: {message: {type: string}}}
)";

TEST(EmitEntry, FilesInOrder) {
  const ApiModel model = ts_test::load_spec(kTwoSchemasOneTag);
  const TypeScriptOptions all = ts_test::options(true, true);
  auto files = emit_typescript(model, all);
  ASSERT_TRUE(files.has_value()) << files.error().display();
  EXPECT_EQ(ts_test::paths_of(*files),
            (std::vector<std::string>{
                "src/models/pet.ts", "src/models/error.ts", "src/models/index.ts", "src/errors.ts",
                "src/auth.ts", "src/api/pets.ts", "src/client.ts", "src/index.ts",
                "src/schemas/pet.ts", "src/schemas/error.ts", "src/schemas/index.ts",
                "package.json", "tsconfig.json", "tests/serde.test.ts", "tests/signatures.test.ts",
                "tests/client.test.ts"}));

  TypeScriptOptions none = ts_test::options(false, false);
  none.emit_package_json = false;
  none.emit_tsconfig = false;
  files = emit_typescript(model, none);
  ASSERT_TRUE(files.has_value());
  EXPECT_EQ(ts_test::paths_of(*files),
            (std::vector<std::string>{"src/models/pet.ts", "src/models/error.ts",
                                      "src/models/index.ts", "src/errors.ts", "src/auth.ts",
                                      "src/api/pets.ts", "src/client.ts", "src/index.ts"}));

  // Emitting twice gives the same files.
  EXPECT_EQ(*emit_typescript(model, all), *emit_typescript(model, all));
}

// Long schema and tag names give file names a file system accepts: a
// bounded prefix and a hash of the whole name, distinct for names that share
// the prefix, the same on every run.  (The toolchain test compiles and runs
// this package.)
TEST(EmitEntry, LongNamesGiveBoundedDistinctFileNames) {
  const ApiModel model = ts_test::load_spec_file(ts_test::data_dir() / "long_names/spec.yaml");
  auto files = emit_typescript(model, ts_test::options(true, true));
  ASSERT_TRUE(files.has_value()) << files.error().display();
  std::vector<std::string> long_stems;
  for (const std::string& path : ts_test::paths_of(*files)) {
    const std::string file = path.substr(path.rfind('/') + 1);
    EXPECT_LE(file.size(), 130u) << path;
    if (file.size() > 100) long_stems.push_back(path);
  }
  EXPECT_EQ(long_stems,
            (std::vector<std::string>{
                "src/models/sme-lending-application-data-applicant-business-details-registered-address-trading-history-financial-statements-033706dc.ts",
                "src/models/sme-lending-application-data-applicant-business-details-registered-address-trading-history-financial-statements-1d1f1f17.ts",
                "src/api/small-and-medium-enterprise-lending-applications-with-their-applicants-business-details-registered-addresses-an-72656037.ts",
                "src/schemas/sme-lending-application-data-applicant-business-details-registered-address-trading-history-financial-statements-033706dc.ts",
                "src/schemas/sme-lending-application-data-applicant-business-details-registered-address-trading-history-financial-statements-1d1f1f17.ts"}));
  EXPECT_EQ(*emit_typescript(model, ts_test::options(true, true)), *files);
}

TEST(EmitEntry, EmptyModelStillHasItsIndexes) {
  auto files = emit_typescript(ApiModel{}, ts_test::options(true, false));
  ASSERT_TRUE(files.has_value());
  EXPECT_EQ(ts_test::paths_of(*files),
            (std::vector<std::string>{"src/models/index.ts", "src/errors.ts", "src/auth.ts",
                                      "src/client.ts", "src/index.ts", "src/schemas/index.ts",
                                      "package.json", "tsconfig.json"}));
  EXPECT_EQ(files->front().contents, "");
}

TEST(EmitEntry, PackagingFilesForEveryFlagCombination) {
  ApiModel model;
  model.spec.version = "1.2.3";
  const std::filesystem::path dir = ts_test::data_dir() / "emit_packaging";
  for (const bool zod : {false, true}) {
    for (const bool tests : {false, true}) {
      const std::string variant = std::string(zod ? "zod" : "plain") + (tests ? "-tests" : "");
      SCOPED_TRACE(variant);
      const TypeScriptOptions options = ts_test::options(zod, tests);
      testing::expect_golden(dir / ("package-" + variant + ".json"),
                             ts::render_package_json(model, options));
      if (!zod) {
        testing::expect_golden(dir / ("tsconfig-" + variant + ".json"),
                               ts::render_tsconfig_json(options));
      }
    }
  }
}

TEST(EmitEntry, PackageJsonReadsBackAsTheNameAndVersion) {
  struct Case {
    std::string name;
    std::string version;
    std::string expected_version;
  };
  const std::vector<Case> cases = {
      {"petshop-client", "", "0.0.0"},
      {"@scope/pkg", "1.0.0-beta.1", "1.0.0-beta.1"},
      {"q\"uo\\te", "1.0 \"x\"", "1.0 \"x\""},
      {std::string("ctl\x01\x1f\b\f\t\n\r-") + "\x7f", "v\x02", "v\x02"},
      {"\xc3\xa9t\xc3\xa9 \xe2\x80\xa8", "2", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApiModel model;
    model.spec.version = c.version;
    TypeScriptOptions options = ts_test::options();
    options.package_name = c.name;
    const std::string text = ts::render_package_json(model, options);
    simdjson::dom::parser parser;
    simdjson::dom::element doc;
    ASSERT_EQ(parser.parse(text).get(doc), simdjson::SUCCESS) << text;
    std::string_view name, version;
    ASSERT_EQ(doc["name"].get(name), simdjson::SUCCESS);
    ASSERT_EQ(doc["version"].get(version), simdjson::SUCCESS);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(version, c.expected_version);
  }
}

}  // namespace
}  // namespace quillmere
