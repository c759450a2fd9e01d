#include "quillmere/typescript/emit.h"

namespace quillmere {

Result<std::vector<GeneratedFile>> emit_typescript(const ApiModel&, const TypeScriptOptions&) {
  return CoreError::message("the TypeScript emitter is not available in this build yet");
}

}  // namespace quillmere
