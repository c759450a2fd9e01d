#include "lib/commands.h"

namespace quillmere {

Result<Outcome> run_check(const CheckArgs&) {
  return CoreError::message("the `check` subcommand is not available in this build yet");
}

}  // namespace quillmere
