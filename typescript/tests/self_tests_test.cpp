#include "self_tests/self_tests.h"

#include <gtest/gtest.h>

#include <string>

#include "models_support.h"
#include "operations/tag_groups.h"
#include "types/ts_names.h"

namespace quillmere::ts {
namespace {

Operation op(std::string id, std::vector<std::string> tags) {
  Operation o;
  o.id = std::move(id);
  o.path = "/x";
  o.tags = std::move(tags);
  return o;
}

TEST(SelfTests, EmptyModel) {
  const ApiModel model;
  const TsNames names(model, false);
  const auto groups = group_operations_by_tag(model.operations, names);
  EXPECT_EQ(render_ts_serialization_tests(model, names),
            "import { test } from \"node:test\";\nimport assert from \"node:assert/strict\";\n");
  EXPECT_EQ(*render_ts_signature_checks(model, groups, TypeScriptOptions{}),
            "// Compile-time signature checks; validated by tsc --noEmit.\n");
  const std::string client = render_ts_client_tests(model, groups);
  EXPECT_NE(client.find("import { Client, MissingBaseUrlError } from"), std::string::npos);
  EXPECT_NE(client.find("test(\"rejects a missing base URL\""), std::string::npos);
}

TEST(SelfTests, ServersAndGroupNames) {
  ApiModel model;
  model.operations = {op("listThings", {"Pet Store"}), op("ping", {})};
  const TsNames names(model, false);
  const auto groups = group_operations_by_tag(model.operations, names);

  const std::string signatures = *render_ts_signature_checks(model, groups, TypeScriptOptions{});
  EXPECT_NE(signatures.find("import type { PetStoreApi } from \"../src/api/pet-store.ts\";\n"), std::string::npos);
  EXPECT_NE(signatures.find("\nfunction _assert_pet_store(api: PetStoreApi): void {\n"
                            "  const _listThings: typeof api.listThings = api.listThings;\n}\n"),
            std::string::npos);
  EXPECT_NE(signatures.find("function _assert_default(api: DefaultApi)"), std::string::npos);

  // A first server with an empty URL counts as none, even before a real one.
  model.spec.servers = {Server{"", std::nullopt}, Server{"https://api.example.test", std::nullopt}};
  std::string client = render_ts_client_tests(model, groups);
  EXPECT_NE(client.find("assert.ok(client.petStore, \"petStore api is missing\");"), std::string::npos);
  EXPECT_NE(client.find("assert.ok(client.default, \"default api is missing\");"), std::string::npos);
  EXPECT_NE(client.find("MissingBaseUrlError"), std::string::npos);

  model.spec.servers.front().url = "https://api.example.test/v1";
  client = render_ts_client_tests(model, groups);
  EXPECT_NE(client.find("import { Client } from \"../src/index.ts\";\n"), std::string::npos);
  EXPECT_EQ(client.find("MissingBaseUrlError"), std::string::npos);
}

TEST(SelfTests, RoundTripBlock) {
  std::string out;
  render_ts_roundtrip_test(out, "Pet", "Pet", JsonValue::Object{{"b", 1}, {"a", 2.5}, {"c", 3.0}});
  EXPECT_EQ(out,
            "\ntest(\"Pet round-trips\", () => {\n"
            "  const example = {\"a\":2.5,\"b\":1,\"c\":3.0} as Pet;\n"
            "  const roundTripped = JSON.parse(JSON.stringify(example)) as Pet;\n"
            "  assert.deepEqual(roundTripped, example);\n});\n");
}

// With zod on, a model type inferred from its zod schema holds every
// property the schema writes a default for: an example whose nested object
// default lacks one is no value of that type and is skipped, with zod off it
// is tested.
TEST(SelfTests, ZodFilledDefaultsSkipTheExample) {
  const ApiModel model = testing::load_spec_file("self_tests_golden/spec.yaml");
  const std::string zod = render_ts_serialization_tests(model, TsNames(model, true));
  EXPECT_NE(zod.find("test(\"Race round-trips\", { skip: \"the example built from the spec lacks a "
                     "property that the zod schema fills in with its default"),
            std::string::npos)
      << zod;
  EXPECT_EQ(zod.find("import type { Race }"), std::string::npos);
  EXPECT_NE(zod.find("test(\"Stats round-trips\", () => {"), std::string::npos);
  const std::string plain = render_ts_serialization_tests(model, TsNames(model, false));
  EXPECT_NE(plain.find("test(\"Race round-trips\", () => {"), std::string::npos);
}

// An object literal may hold a key its type does not declare when it is
// asserted to the type, but not as an element of an array literal, where
// tsc reports the key: that example is skipped.
TEST(SelfTests, ExtraKeysInArrayElementsSkipTheExample) {
  const ApiModel model = testing::load_spec_file("self_tests_golden/spec.yaml");
  for (const bool zod : {false, true}) {
    const std::string tests = render_ts_serialization_tests(model, TsNames(model, zod));
    EXPECT_NE(tests.find("test(\"Feed round-trips\", () => {"), std::string::npos) << tests;
    EXPECT_NE(tests.find("test(\"FeedPage round-trips\", { skip: \"the example built from the "
                         "spec does not fit the type"),
              std::string::npos)
        << tests;
  }
}

}  // namespace
}  // namespace quillmere::ts
