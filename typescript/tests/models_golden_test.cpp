// Generated model-side files compared with golden trees; each fixture is a
// small spec beside the directory of expected files.
#include <gtest/gtest.h>

#include <string>

#include "models_support.h"
#include "operations/tag_groups.h"

namespace quillmere::ts {
namespace {

using quillmere::testing::TreeFile;

std::string data(const std::string& name) { return std::string(QUILLMERE_TEST_DATA) + "/" + name; }

std::vector<TreeFile> self_test_files(const ApiModel& model) {
  const TypeScriptOptions options;
  const TsNames names(model, options.emit_zod);
  const auto groups = group_operations_by_tag(model.operations, names);
  auto signatures = render_ts_signature_checks(model, groups, options);
  EXPECT_TRUE(signatures.has_value());
  return {{"tests/serde.test.ts", render_ts_serialization_tests(model, names)},
          {"tests/signatures.test.ts", signatures.has_value() ? *signatures : ""},
          {"tests/client.test.ts", render_ts_client_tests(model, groups)}};
}

TEST(ModelsGolden, InterfacesEnumsUnionsAndEnvelopes) {
  const ApiModel model = testing::load_spec_file("models_golden/spec.yaml");
  const auto files = testing::model_side_files(model, false, false);
  quillmere::testing::expect_golden_tree(data("models_golden/expected"), files);
  EXPECT_EQ(files, testing::model_side_files(model, false, false));
}

TEST(ModelsGolden, ZodModulesWithRecursion) {
  const ApiModel model = testing::load_spec_file("zod_golden/spec.yaml");
  const auto files = testing::model_side_files(model, true, false);
  quillmere::testing::expect_golden_tree(data("zod_golden/expected"), files);
  EXPECT_EQ(files, testing::model_side_files(model, true, false));
}

// Maps whose values lead back to the type alias they stand in are object
// types wherever they stand (TypeScript refuses such an alias written with
// Record); every other map keeps Record.  OpenAPI 3.0's nullable maps too.
TEST(ModelsGolden, MapsLeadingBackToTheirAlias) {
  const std::pair<const char*, const char*> fixtures[] = {
      {"recursive_maps/spec.yaml", "recursive_maps/expected"},
      {"recursive_maps/spec30.yaml", "recursive_maps/expected30"},
  };
  for (const auto& [spec, expected] : fixtures) {
    SCOPED_TRACE(spec);
    const ApiModel model = testing::load_spec_file(spec);
    quillmere::testing::expect_golden_tree(data(expected), testing::model_side_files(model, false, false));
  }
}

TEST(ModelsGolden, SelfTests) {
  const ApiModel model = testing::load_spec_file("self_tests_golden/spec.yaml");
  quillmere::testing::expect_golden_tree(data("self_tests_golden/expected"), self_test_files(model));
}

}  // namespace
}  // namespace quillmere::ts
