// Model loading: version check, upconversion, spec hash, and the renaming
// that only generation applies.
#include <gtest/gtest.h>

#include "quillmere/core/load.h"
#include "quillmere/core/sha256.h"
#include "quillmere/core/yaml.h"

namespace quillmere {
namespace {

// Parses YAML for a test and records a failure with the parser's message if parsing fails. It
// still returns a default DocumentValue then, so the caller goes on and fails later on the load
// result rather than on a missing value.
DocumentValue parse(std::string_view text) {
  auto document = parse_document(text);
  EXPECT_TRUE(document.has_value()) << document.error();
  return document.has_value() ? std::move(*document) : DocumentValue{};
}

// A FastAPI-style operation whose request body is lifted into a schema
// named after the operation id.
constexpr std::string_view kFastapi =
    "openapi: 3.1.0\n"
    "info: {title: T, version: '1'}\n"
    "paths:\n"
    "  /items/:\n"
    "    post:\n"
    "      operationId: read_items_items__post\n"
    "      requestBody:\n"
    "        content:\n"
    "          application/json:\n"
    "            schema: {type: object, properties: {a: {type: string}}}\n"
    "      responses: {'200': {description: ok}}\n";

// Collects the schema keys in the model's own iteration order, so the tests below also check that
// order.
std::vector<std::string> schema_names(const ApiModel& model) {
  std::vector<std::string> names;
  for (const auto& [name, _] : model.schemas) names.push_back(name);
  return names;
}

TEST(ModelLoading, SpecHashIsTheHexOfTheSourceHash) {
  // The FastAPI-style document lifts the request body into a schema named after the operation id,
  // which makes it a small but complete input.
  auto loaded = load_model(parse(kFastapi));
  ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
  // A SHA-256 digest is 32 bytes, so its hex text is 64 characters.
  EXPECT_EQ(loaded->spec_sha256.size(), 64u);
  EXPECT_EQ(loaded->spec_sha256, to_hex(loaded->model.source_hash));
}

// The 3.0 form uses a boolean exclusiveMinimum beside minimum and `nullable: true`. The 3.1 form
// says the same with a numeric exclusiveMinimum and a type list that includes 'null'. Requiring
// equal hashes and equal models means both are taken from the upconverted document.
TEST(ModelLoading, UpconvertedDocumentHashesLikeIts31Form) {
  auto v30 = load_model(parse(
      "openapi: 3.0.3\ninfo: {title: T, version: '1'}\n"
      "components: {schemas: {n: {type: integer, minimum: 1, exclusiveMinimum: true,"
      " nullable: true}}}\n"));
  auto v31 = load_model(parse(
      "openapi: 3.1.0\ninfo: {title: T, version: '1'}\n"
      "components: {schemas: {n: {type: [integer, 'null'], exclusiveMinimum: 1}}}\n"));
  ASSERT_TRUE(v30.has_value()) << v30.error().display();
  ASSERT_TRUE(v31.has_value()) << v31.error().display();
  EXPECT_EQ(v30->spec_sha256, v31->spec_sha256);
  EXPECT_EQ(v30->model, v31->model);
}

TEST(ModelLoading, Errors) {
  // The first case fails as "non-string" because YAML reads an unquoted 2.0 as a number. Quoting
  // '3.2.0' keeps it a string, so that case reaches the version-range message. The third case has
  // a supported version but no info object.
  const std::pair<const char*, const char*> cases[] = {
      {"openapi: 2.0\ninfo: {title: T, version: '1'}\n",
       "unsupported OpenAPI version \"missing or non-string `openapi` field\"; quillmere supports "
       "3.0.x and 3.1.x"},
      {"openapi: '3.2.0'\n",
       "unsupported OpenAPI version \"3.2.0\"; quillmere supports 3.0.x and 3.1.x"},
      {"openapi: 3.0.0\n", "invalid spec at #/info: missing `info` object"},
  };
  for (const auto& [text, message] : cases) {
    auto loaded = load_model(parse(text));
    // `text` is streamed so a failing case shows which document produced it.
    ASSERT_FALSE(loaded.has_value()) << text;
    EXPECT_EQ(loaded.error().display(), message);
  }
}

TEST(ModelLoading, OnlyGenerationRenamesLiftedSchemas) {
  // An empty language list makes the rule apply even when no language is given, which is how
  // load_named_model calls the rules.
  const std::vector<OperationNameRule> rules = {
      OperationNameRule{{}, OperationNameRule::StripFastapiSuffix{}}};
  auto plain = load_model(parse(kFastapi));
  ASSERT_TRUE(plain.has_value()) << plain.error().display();
  // Without rules, the lifted body name is the operation id in PascalCase with "Body" appended:
  // read_items_items__post becomes ReadItemsItemsPostBody.
  EXPECT_EQ(schema_names(plain->model), (std::vector<std::string>{"ReadItemsItemsPostBody"}));

  auto named = load_named_model(parse(kFastapi), rules);
  ASSERT_TRUE(named.has_value()) << named.error().display();
  // Stripping removes "_items__post" (path "/items/" with each non-alphanumeric replaced by "_",
  // then "_post"), which leaves read_items and so ReadItemsBody.
  EXPECT_EQ(schema_names(named->model), (std::vector<std::string>{"ReadItemsBody"}));
  // The request body's reference follows the rename, so no reference is left pointing at the old
  // name.
  EXPECT_EQ(named->model.operations[0].request_body->schema, TypeRef::named("ReadItemsBody"));
  // Operation ids stay as read, and the hash does not depend on the rules.
  EXPECT_EQ(named->model.operations[0].id, "read_items_items__post");
  EXPECT_EQ(named->spec_sha256, plain->spec_sha256);

  // A rule that names a language does not take part.
  const std::vector<OperationNameRule> python_only = {
      OperationNameRule{{Language::Python}, OperationNameRule::StripFastapiSuffix{}}};
  // No language is passed during loading, so a rule limited to Python is skipped and the name
  // stays as plain loading gives it.
  auto untouched = load_named_model(parse(kFastapi), python_only);
  ASSERT_TRUE(untouched.has_value());
  EXPECT_EQ(schema_names(untouched->model), (std::vector<std::string>{"ReadItemsItemsPostBody"}));

  // A pattern that does not compile is the renaming's error.
  const std::vector<OperationNameRule> broken = {
      OperationNameRule{{}, OperationNameRule::Regex{"(", "x"}}};
  auto refused = load_named_model(parse(kFastapi), broken);
  ASSERT_FALSE(refused.has_value());
  // A bad pattern gives exit code 2, the same code the naming tests expect for other
  // invalid-configuration errors.
  EXPECT_EQ(refused.error().exit_code(), 2);
}

}  // namespace
}  // namespace quillmere
