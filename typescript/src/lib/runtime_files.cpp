/*
 * Assembles the runtime half of the client package. It returns errors.ts and auth.ts, then the
 * per-tag API modules, then client.ts built from the model and tag groups, and finally index.ts. A
 * failure from render_ts_api_modules is returned through QM_TRY before any file is built.
 */
#include "lib/runtime_files.h"

#include <utility>

#include "operations/api_module.h"

namespace quillmere::ts {

Result<std::vector<GeneratedFile>> emit_ts_runtime_files(const ApiModel& model,
                                                         const TypeScriptOptions& options,
                                                         const TsNames& names,
                                                         const std::vector<TsTagGroup>& groups,
                                                         const TsMethodNames* methods) {
  std::vector<GeneratedFile> modules = QM_TRY(render_ts_api_modules(
      groups, generated_by_banner(model.source_hash), options, names, methods));

  std::vector<GeneratedFile> files;
  // Room for the four fixed files besides the API modules.
  files.reserve(modules.size() + 4);
  files.push_back({"errors.ts", std::string(ts_runtime_errors())});
  files.push_back({"auth.ts", std::string(ts_runtime_auth())});
  for (GeneratedFile& module : modules) files.push_back(std::move(module));
  files.push_back({"client.ts", render_ts_client_module(model, groups)});
  files.push_back({"index.ts", std::string(ts_runtime_index())});
  return files;
}

}  // namespace quillmere::ts
