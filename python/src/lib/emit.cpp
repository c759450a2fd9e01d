#include "quillmere/python/emit.h"

namespace quillmere {

Result<std::vector<GeneratedFile>> emit_python(const ApiModel&, const PythonOptions&) {
  return CoreError::message("the Python emitter is not available in this build yet");
}

}  // namespace quillmere
