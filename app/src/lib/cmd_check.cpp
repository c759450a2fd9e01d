/*
 * Runs the check command: loads the input chosen by the config or the override, builds the model,
 * and prints the counts of operations and schemas as JSON or text, stopping at the first load or
 * write error.
 */
#include "lib/commands.h"
#include "quillmere/core/load.h"
#include "lib/report.h"
#include "lib/spec_loading.h"

namespace quillmere {

Result<Outcome> run_check(const CheckArgs& args) {
  DocumentValue document = QM_TRY(load_check_input(args.config, args.input));
  const LoadedModel loaded = QM_TRY(load_model(std::move(document)));
  const std::size_t operations = loaded.model.operations.size();
  const std::size_t schemas = loaded.model.schemas.size();
  const std::string text = args.json ? check_json(operations, schemas) : check_text(operations, schemas);
  QM_TRY_VOID(write_stdout(text));
  return Outcome{};
}

}  // namespace quillmere
