// Small documents lowered and written as print-ir, each beside its golden
// JSON: the whole model, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "quillmere/core/load.h"
#include "quillmere/core/print_ir.h"
#include "quillmere/core/yaml.h"
#include "quillmere/testing/golden.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

const fs::path kDir = fs::path(QUILLMERE_TEST_DATA) / "lowering";

std::string print_ir_of(const fs::path& input) {
  auto document = parse_document(testing::read_text_file(input));
  if (!document) return "parse error: " + document.error() + "\n";
  auto loaded = load_model(std::move(*document));
  if (!loaded) return "error: " + loaded.error().display() + "\n";
  return write_api_model_json(loaded->model) + "\n";
}

void expect_document(const std::string& name) {
  SCOPED_TRACE(name);
  testing::expect_golden(kDir / (name + ".print-ir.json"), print_ir_of(kDir / (name + ".yaml")));
}

// Integers beyond the signed 64-bit range stay exact; infinities and NaN in
// `enum`, `const` and `default` are left out, not read as null.
TEST(LoweringGolden, ExactNumbers) { expect_document("exact_numbers"); }

// Component keys whose schema names collide are distinct schemas, and each
// `$ref` reaches its own key's schema.
TEST(LoweringGolden, CollidingKeys) { expect_document("colliding_keys"); }

// JSON-pointer and percent escapes in `$ref` fragments.
TEST(LoweringGolden, EscapedReferences) { expect_document("escaped_refs"); }

// Each discriminated union's tags as both clients read them: mapping entries
// to components by pointer or bare key, including renamed and lower-case
// keys, and each unmapped variant under its component key as written.
TEST(LoweringGolden, DiscriminatorTags) {
  expect_document("discriminator_tags");
  auto document = parse_document(testing::read_text_file(kDir / "discriminator_tags.yaml"));
  ASSERT_TRUE(document);
  auto loaded = load_model(std::move(*document));
  ASSERT_TRUE(loaded) << loaded.error().display();
  std::string tags;
  for (const auto& [name, schema] : loaded->model.schemas) {
    const auto* one_of = schema.kind.get_if<kind::OneOf>();
    if (one_of == nullptr || !one_of->discriminator) continue;
    tags += name + ":";
    for (const auto& [tag, variant] : discriminator_tags(*one_of))
      tags += " " + std::string(tag) + " -> " + std::string(variant) + ";";
    tags += "\n";
  }
  testing::expect_golden(kDir / "discriminator_tags.tags.txt", tags);
}

// Header parameters named Accept, Content-Type and Authorization, in any
// case, are left out wherever they are declared (also when they would not
// lower, or are declared twice); a query parameter of such a name and other
// headers stay.
TEST(LoweringGolden, ReservedHeaders) { expect_document("reserved_headers"); }

// Members declared without `type: object`: untyped schemas with
// `properties` are objects (nullable under 3.0 `nullable: true`), members
// beside `allOf` are one more object part, and members that would not lower
// leave their schema as it was without them.
TEST(LoweringGolden, DeclaredMembers) { expect_document("declared_members"); }

// 3.0 `nullable: true` beside `$ref`, `oneOf` (with a discriminator too),
// `anyOf` and `allOf` (with members beside it) admits null, in components,
// members, a parameter and a response; allOf parts that only annotate are
// left out beside a reference, kept when every part annotates.
TEST(LoweringGolden, NullableCompositions) { expect_document("nullable_compositions"); }

// Documents refused: components that are only `$ref`s to each other, or
// unions of each other; one parameter declared twice in one location; a
// `multipleOf` of 0.
TEST(LoweringGolden, Refused) {
  expect_document("reference_cycle");
  expect_document("union_cycle");
  expect_document("repeated_parameter");
  expect_document("multiple_of_zero");
}

}  // namespace
}  // namespace quillmere
