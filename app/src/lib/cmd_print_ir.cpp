#include "lib/commands.h"

namespace quillmere {

Result<Outcome> run_print_ir(const PrintIrArgs&) {
  return CoreError::message("the `print-ir` subcommand is not available in this build yet");
}

}  // namespace quillmere
