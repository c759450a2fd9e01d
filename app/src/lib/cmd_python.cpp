#include "lib/commands.h"

namespace quillmere {

Result<Outcome> run_python(const PythonArgs&) {
  return CoreError::message("the `python` subcommand is not available in this build yet");
}

}  // namespace quillmere
