#pragma once
// Helpers for the model-side tests: a spec text in, the model and the
// model-side files of a TypeScript package (model modules, schema modules,
// their indexes, the serialization tests) out.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "models/model_module.h"
#include "quillmere/core/load.h"
#include "quillmere/core/yaml.h"
#include "quillmere/testing/golden.h"
#include "self_tests/self_tests.h"
#include "types/ts_names.h"
#include "zod/zod_expr.h"

namespace quillmere::ts::testing {

// Parses and loads a whole spec; a failure fails the test and gives an empty
// model.
inline ApiModel load_spec(std::string_view text) {
  auto document = parse_document(text);
  if (!document.has_value()) {
    ADD_FAILURE() << "spec does not parse: " << document.error();
    return {};
  }
  auto loaded = load_model(std::move(*document));
  if (!loaded.has_value()) {
    ADD_FAILURE() << "spec does not load: " << loaded.error().display();
    return {};
  }
  return std::move(loaded->model);
}

inline ApiModel load_spec_file(const std::string& name) {
  return load_spec(quillmere::testing::read_text_file(std::string(QUILLMERE_TEST_DATA) + "/" + name));
}

// The model modules and index, with zod the schema modules and index, with
// self-tests the serialization tests; paths as in the package.
inline std::vector<quillmere::testing::TreeFile> model_side_files(const ApiModel& model, bool zod,
                                                                  bool self_tests) {
  std::vector<quillmere::testing::TreeFile> files;
  const TsNames names(model, zod);
  static const std::set<std::string> none;
  const std::set<std::string>& recursive = zod ? zod_recursion_set(names) : none;
  for (const auto& [name, schema] : model.schemas) {
    GeneratedFile f = render_ts_model_module(name, schema, zod, recursive, names);
    files.emplace_back("src/" + f.path, std::move(f.contents));
  }
  files.emplace_back("src/models/index.ts", render_models_index(model, names));
  if (zod) {
    for (const auto& [name, schema] : model.schemas) {
      GeneratedFile f = render_zod_schema_module(name, schema, recursive, names);
      files.emplace_back("src/" + f.path, std::move(f.contents));
    }
    files.emplace_back("src/schemas/index.ts", render_schemas_index(model, names));
  }
  if (self_tests) files.emplace_back("tests/serde.test.ts", render_ts_serialization_tests(model, names));
  return files;
}

}  // namespace quillmere::ts::testing
