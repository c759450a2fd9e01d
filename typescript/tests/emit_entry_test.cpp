// The emitter entry: the file list and its order, and the packaging files
// for every combination of the flags they depend on.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "emit_support.h"
#include "lib/packaging.h"
#include "quillmere/core/utf8.h"
#include "quillmere/typescript/emit.h"

namespace quillmere {
namespace {

// One tag, one operation returning Pet, and an Error schema that no operation names; the expected
// file lists show Error still gets its own model and schema module, placed after Pet as in the
// document.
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

// The order is part of the output: two emissions must yield equal vectors, not equal sets, so a
// change in the order of emission changes these expectations.
TEST(EmitEntry, FilesInOrder) {
  const ApiModel model = ts_test::load_spec(kTwoSchemasOneTag);
  // The first flag turns on the zod schema modules and the second the generated test files, as the
  // two expected lists show.
  const TypeScriptOptions all = ts_test::options(true, true);
  auto files = emit_typescript(model, all);
  ASSERT_TRUE(files.has_value()) << files.error().display();
  // Per-schema models in document order, then the models index, errors, auth, one api module per
  // tag, client and the root index; with zod the schema modules and their index follow;
  // package.json and tsconfig.json come next, and the three test files come last.
  EXPECT_EQ(ts_test::paths_of(*files),
            (std::vector<std::string>{
                "src/models/pet.ts", "src/models/error.ts", "src/models/index.ts", "src/errors.ts",
                "src/auth.ts", "src/api/pets.ts", "src/client.ts", "src/index.ts",
                "src/schemas/pet.ts", "src/schemas/error.ts", "src/schemas/index.ts",
                "package.json", "tsconfig.json", "tests/serde.test.ts", "tests/signatures.test.ts",
                "tests/client.test.ts"}));

  // Packaging files are governed by their own options, separate from the two flags, so they are
  // turned off here to leave only the src/ sources.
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
  // The spec holds schema and tag names long enough to need shortening, including a tag of 300
  // characters.
  const ApiModel model = ts_test::load_spec_file(ts_test::data_dir() / "long_names/spec.yaml");
  auto files = emit_typescript(model, ts_test::options(true, true));
  ASSERT_TRUE(files.has_value()) << files.error().display();
  std::vector<std::string> long_stems;
  for (const std::string& path : ts_test::paths_of(*files)) {
    const std::string file = path.substr(path.rfind('/') + 1);
    // 130 bytes bounds every file name, the extension included.
    EXPECT_LE(file.size(), 130u) << path;
    // Only shortened names should pass 100 bytes; each ends in "-" and eight hex digits after a
    // truncated prefix.
    if (file.size() > 100) long_stems.push_back(path);
  }
  // The two model names share their prefix and differ only in the hash, and each schema module
  // reuses its model's stem, so models and schemas stay paired.
  EXPECT_EQ(long_stems,
            (std::vector<std::string>{
                "src/models/sme-lending-application-data-applicant-business-details-registered-address-trading-history-financial-statements-033706dc.ts",
                "src/models/sme-lending-application-data-applicant-business-details-registered-address-trading-history-financial-statements-1d1f1f17.ts",
                "src/api/small-and-medium-enterprise-lending-applications-with-their-applicants-business-details-registered-addresses-an-72656037.ts",
                // A tag of 300 characters.
                "src/api/reporting-of-every-lending-application-with-its-applicants-guarantors-business-details-registered-and-trading-a-274792da.ts",
                "src/schemas/sme-lending-application-data-applicant-business-details-registered-address-trading-history-financial-statements-033706dc.ts",
                "src/schemas/sme-lending-application-data-applicant-business-details-registered-address-trading-history-financial-statements-1d1f1f17.ts"}));
  // The hashes must not depend on the run, so a second emission is compared whole with the first.
  EXPECT_EQ(*emit_typescript(model, ts_test::options(true, true)), *files);
}

// Text from the document reaches comments, literals, names and the package
// manifest: no generated file, nor its path, holds a control (C0, DEL, C1),
// an invisible format character or a character that makes source read
// differently from what it does (they show as escapes); only a doc
// comment's line feed stays.  runtime_node_test compiles and runs both
// packages.
TEST(EmitEntry, SourceTextHoldsNoRawControlOrInvisibleCharacter) {
  // The format characters named in the test's comment: soft hyphen, zero-width characters,
  // direction marks, embeddings, overrides and isolates, the line and paragraph separators, the
  // word joiner and the byte-order mark.
  std::vector<char32_t> hidden = {0x00AD, 0x061C, 0x200B, 0x200C, 0x200D, 0x200E, 0x200F, 0x2028, 0x2029,
                                  0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2060, 0x2066, 0x2067, 0x2068,
                                  0x2069, 0xFEFF};
  // All of C0, line feed included; line feed is excused only inside contents.
  for (char32_t c = 0x00; c <= 0x1F; ++c) hidden.push_back(c);
  // DEL and the whole C1 range.
  for (char32_t c = 0x7F; c <= 0x9F; ++c) hidden.push_back(c);
  // The literals spec is shared from the repository's testing data, outside this package's data
  // directory.
  const std::filesystem::path specs[] = {ts_test::data_dir() / "runtime_node/sound_spec.yaml",
                                         std::filesystem::path(QUILLMERE_SOURCE_DIR) / "testing/literals/spec.yaml"};
  for (const auto& spec : specs) {
    for (const bool zod : {false, true}) {
      SCOPED_TRACE(spec.string() + (zod ? " with zod" : " without zod"));
      const ApiModel model = ts_test::load_spec_file(spec);
      auto files = emit_typescript(model, ts_test::options(zod, true));
      ASSERT_TRUE(files.has_value()) << files.error().display();
      for (const GeneratedFile& f : *files) {
        for (const char32_t c : hidden) {
          std::string raw;
          utf8::append(raw, c);
          const auto code = static_cast<std::uint32_t>(c);
          // A doc comment needs its line breaks, so contents may keep a line feed; a path may not.
          if (c != '\n') {
            EXPECT_EQ(f.contents.find(raw), std::string::npos) << f.path << " U+" << std::hex << code;
          }
          // Paths come from schema and tag names, so they are checked with the same list.
          EXPECT_EQ(f.path.find(raw), std::string::npos) << f.path << " U+" << std::hex << code;
        }
      }
    }
  }
  // Two samples show how the hidden characters are written instead of being dropped.
  const ApiModel model = ts_test::load_spec_file(ts_test::data_dir() / "runtime_node/sound_spec.yaml");
  auto files = emit_typescript(model, ts_test::options(true, true));
  ASSERT_TRUE(files.has_value()) << files.error().display();
  const auto text_of = [&](std::string_view path) {
    for (const GeneratedFile& f : *files)
      if (f.path == path) return f.contents;
    return std::string();
  };
  EXPECT_NE(text_of("src/api/search.ts")
                .find("   * Searches\\u0000 with \\u202eeverything\\u202c and \\u2066more\\u2069.\n"),
            std::string::npos);
  // In a string literal the zod enum keeps its values through \x00, \t and \" escapes.
  EXPECT_NE(text_of("src/schemas/event.ts").find("z.enum([\"a\\x00b\", \"tab\\tquote\\\"\"])"),
            std::string::npos);
}

// With no schemas and no operations only the model and api files go; indexes, errors, auth, client
// and packaging files remain.
TEST(EmitEntry, EmptyModelStillHasItsIndexes) {
  // Zod on and tests off, so the schemas index is present and no test file is.
  auto files = emit_typescript(ApiModel{}, ts_test::options(true, false));
  ASSERT_TRUE(files.has_value());
  EXPECT_EQ(ts_test::paths_of(*files),
            (std::vector<std::string>{"src/models/index.ts", "src/errors.ts", "src/auth.ts",
                                      "src/client.ts", "src/index.ts", "src/schemas/index.ts",
                                      "package.json", "tsconfig.json"}));
  // The first file is the models index, and with no models its text is empty.
  EXPECT_EQ(files->front().contents, "");
}

// Four variants, zod on or off with tests on or off, each compared with its own golden
// package.json.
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
      // Only the plain variants are compared with a tsconfig golden here.
      if (!zod) {
        testing::expect_golden(dir / ("tsconfig-" + variant + ".json"),
                               ts::render_tsconfig_json(options));
      }
    }
  }
}

// render_package_json is called directly, without the name check that emit_typescript makes, so
// names npm refuses must still be written as valid JSON and read back exactly.
TEST(EmitEntry, PackageJsonReadsBackAsTheNameAndVersion) {
  struct Case {
    std::string name;
    std::string version;
    std::string expected_version;
    std::string description;  // only when the version is replaced
  };
  // An empty version becomes 0.0.0 with no description; a non-empty version npm cannot read
  // becomes 0.0.0 and moves, as written, into the description beside the title.
  const std::vector<Case> cases = {
      {"petshop-client", "", "0.0.0", ""},
      {"@scope/pkg", "1.0.0-beta.1", "1.0.0-beta.1", ""},
      {"v-pkg", "v1.2.3", "v1.2.3", ""},
      // Versions npm cannot read give way to 0.0.0; the text stays readable.
      {"q\"uo\\te", "1.0 \"x\"", "0.0.0", "T\"itle client (API version 1.0 \"x\"), generated by quillmere."},
      {std::string("ctl\x01\x1f\b\f\t\n\r-") + "\x7f", "v\x02", "0.0.0",
       "T\"itle client (API version v\x02), generated by quillmere."},
      {"\xc3\xa9t\xc3\xa9 \xe2\x80\xa8", "2022-11-28", "0.0.0",
       "T\"itle client (API version 2022-11-28), generated by quillmere."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApiModel model;
    model.spec.title = "T\"itle";
    model.spec.version = c.version;
    TypeScriptOptions options = ts_test::options();
    options.package_name = c.name;
    const std::string text = ts::render_package_json(model, options);
    simdjson::dom::parser parser;
    simdjson::dom::element doc;
    // A parse failure here means some character of the name, title or version was not escaped.
    ASSERT_EQ(parser.parse(text).get(doc), simdjson::SUCCESS) << text;
    std::string_view name, version, description;
    ASSERT_EQ(doc["name"].get(name), simdjson::SUCCESS);
    ASSERT_EQ(doc["version"].get(version), simdjson::SUCCESS);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(version, c.expected_version);
    // Absence is checked as NO_SUCH_FIELD, so an empty description field would fail too.
    if (c.description.empty()) {
      EXPECT_EQ(doc["description"].error(), simdjson::NO_SUCH_FIELD) << text;
    } else {
      ASSERT_EQ(doc["description"].get(description), simdjson::SUCCESS) << text;
      EXPECT_EQ(description, c.description);
    }
  }
}

// Both tables were checked against npm's own readers of package.json
// (semver read leniently, as npm reads a package's version, and
// validate-npm-package-name's rules for new packages).
TEST(EmitEntry, NpmPackageNamesAndVersions) {
  // A leading v or =, surrounding white space and leading zeros are accepted; two-part versions, a
  // capital V and build metadata that is empty or repeated are not; 9007199254740991, the largest
  // integer JavaScript holds exactly, is the highest major accepted.
  const std::pair<std::string, bool> versions[] = {
      {"1.0.0", true},          {"1.0", false},           {"1", false},
      {"2022-11-28", false},    {"Wed Oct 15 2025", false}, {"v1.2.3", true},
      {"=v1.2.3", true},        {" 1.2.3 ", true},        {"\t1.2.3\n", true},
      {"v 1.2.3", true},        {"V1.2.3", false},        {"1.2.3-beta.1+build.5", true},
      {"1.2.3beta", true},      {"1.2.3-", true},         {"1.2.3--", true},
      {"1.2.3-.a", true},       {"1.2.3+", false},        {"1.2.3-a..b", false},
      {"1.2.3-x+y+z", false},   {"01.02.03", true},       {"1.2.3-01", true},
      {"1.2.3.4", false},       {"1.2.3 beta", false},    {"1.2.3_x", false},
      {"1.2.3-\xc3\xa4", false}, {"latest", false},        {"", false},
      {"9007199254740991.0.0", true}, {"9007199254740992.0.0", false},
      {"1." + std::string(300, '0') + ".0", false},
  };
  for (const auto& [version, valid] : versions) EXPECT_EQ(ts::is_npm_version(version), valid) << version;

  // 214 characters pass and 215 fail; upper case, a leading dot, underscore or hyphen, spaces and
  // non-ASCII letters fail; a scope may hold characters its name may not.
  const std::pair<std::string, bool> names[] = {
      {"petshop-client", true}, {"pkg.name_x-y", true},  {"1pkg", true},
      {"a-", true},             {"@scope/pkg", true},    {"@scope/_pkg", true},
      {"@scope/-x", true},      {"@sc!ope/pkg", true},   {"@s(c)/pkg", true},
      {std::string(214, 'a'), true},
      // npm leaves names of Node's core modules to packages that are not
      // published to its public registry.
      {"http", true},
      {"My Package", false},    {"MyPackage", false},    {"@Scope/pkg", false},
      {"@scope/.pkg", false},   {"_pkg", false},         {".pkg", false},
      {"-pkg", false},          {"node_modules", false}, {"favicon.ico", false},
      {std::string(215, 'a'), false}, {"pkg!", false},   {"pkg~x", false},
      {"@scope/pk(g)", false},  {"caf\xc3\xa9", false},  {"a/b", false},
      {"@scope", false},        {"@/pkg", false},        {"@scope/", false},
      {" pkg", false},          {"a b", false},          {"", false},
  };
  for (const auto& [name, valid] : names) EXPECT_EQ(ts::is_npm_package_name(name), valid) << name;
}

// Through emit_typescript a package name npm refuses stops the emission with a configuration error
// before any file is written.
TEST(EmitEntry, PackageNameNpmRefusesIsAConfigurationError) {
  const ApiModel model = ts_test::load_spec(kTwoSchemasOneTag);
  TypeScriptOptions options = ts_test::options(true, true);
  // Upper case and a space each break the name rules listed in the message.
  options.package_name = "My Package";
  auto files = emit_typescript(model, options);
  ASSERT_FALSE(files.has_value());
  EXPECT_EQ(files.error().display(),
            "invalid configuration: package name \"My Package\" cannot name an npm package: use at "
            "most 214 lower-case letters, digits, \"-\", \".\" and \"_\", not beginning with \".\", "
            "\"_\" or \"-\", optionally after a scope (\"@scope/name\")");
  // Without package.json the name is written nowhere.
  options.emit_package_json = false;
  // The name is checked only when package.json is emitted.
  EXPECT_TRUE(emit_typescript(model, options).has_value());
}

}  // namespace
}  // namespace quillmere
