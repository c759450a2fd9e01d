#include "quillmere/typescript/emit.h"

#include <string>
#include <utility>

#include "lib/packaging.h"
#include "lib/runtime_files.h"
#include "models/model_module.h"
#include "operations/api_module.h"
#include "operations/tag_groups.h"
#include "self_tests/self_tests.h"
#include "types/ts_names.h"
#include "zod/zod_expr.h"

namespace quillmere {

Result<std::vector<GeneratedFile>> emit_typescript(const ApiModel& model,
                                                   const TypeScriptOptions& options) {
  // The package name reaches package.json: check it before anything is
  // emitted.
  QM_TRY_VOID(ts::check_ts_package_name(options));
  const ts::TsNames names(model, options.emit_zod);

  std::vector<GeneratedFile> files;
  // Two modules per schema, at most one API module per operation, and the
  // fixed files.
  files.reserve(model.schemas.size() * 2 + model.operations.size() + 16);
  // Schemas by position: their names and flags are read without lookups.
  for (std::size_t i = 0; i < model.schemas.size(); ++i) {
    files.push_back(ts::render_ts_model_module(i, options.emit_zod, names));
  }
  files.push_back({"models/index.ts", ts::render_models_index(model, names)});

  const std::vector<ts::TsTagGroup> groups = ts::group_operations_by_tag(model.operations, names);
  // Both the API modules and the signature checks name every operation.
  const ts::TsMethodNames methods(model.operations, options);
  std::vector<GeneratedFile> runtime =
      QM_TRY(ts::emit_ts_runtime_files(model, options, names, groups, &methods));
  for (GeneratedFile& file : runtime) files.push_back(std::move(file));

  if (options.emit_zod) {
    for (std::size_t i = 0; i < model.schemas.size(); ++i) {
      files.push_back(ts::render_zod_schema_module(i, names));
    }
    files.push_back({"schemas/index.ts", ts::render_schemas_index(model, names)});
  }
  // Everything the package runs lies under src/.
  for (GeneratedFile& file : files) file.path.insert(0, "src/");

  if (options.emit_package_json) {
    files.push_back({"package.json", ts::render_package_json(model, options)});
  }
  if (options.emit_tsconfig) files.push_back({"tsconfig.json", ts::render_tsconfig_json(options)});
  if (options.emit_self_tests) {
    files.push_back({"tests/serde.test.ts", ts::render_ts_serialization_tests(model, names)});
    files.push_back(
        {"tests/signatures.test.ts", QM_TRY(ts::render_ts_signature_checks(model, groups, options, &methods))});
    files.push_back({"tests/client.test.ts", ts::render_ts_client_tests(model, groups)});
  }
  return files;
}

}  // namespace quillmere
