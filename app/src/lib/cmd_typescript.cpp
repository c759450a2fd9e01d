#include "lib/commands.h"

namespace quillmere {

Result<Outcome> run_typescript(const TypescriptArgs&) {
  return CoreError::message("the `typescript` subcommand is not available in this build yet");
}

}  // namespace quillmere
