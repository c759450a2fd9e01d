#include "lib/commands.h"

namespace quillmere {

Result<Outcome> run_init(const InitArgs&) {
  return CoreError::message("the `init` subcommand is not available in this build yet");
}

}  // namespace quillmere
