#include "lib/commands.h"

namespace quillmere {

Result<Outcome> run_generate(const GenerateArgs&) {
  return CoreError::message("the `generate` subcommand is not available in this build yet");
}

}  // namespace quillmere
