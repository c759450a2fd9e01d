/*
 * Runs `print-ir`: loads the input, builds the model from it and prints the model as JSON plus a
 * newline.
 */
#include "lib/commands.h"
#include "quillmere/core/load.h"
#include "lib/report.h"
#include "lib/spec_loading.h"
#include "quillmere/core/print_ir.h"

namespace quillmere {

Result<Outcome> run_print_ir(const PrintIrArgs& args) {
  // An error in reading or loading returns before anything is printed.
  DocumentValue document = QM_TRY(load_check_input(args.config, args.input));
  const LoadedModel loaded = QM_TRY(load_model(std::move(document)));
  // `format` has the single value json.
  std::string text = write_api_model_json(loaded.model);
  text += '\n';
  QM_TRY_VOID(write_stdout(text));
  return Outcome{};
}

}  // namespace quillmere
