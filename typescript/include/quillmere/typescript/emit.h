#pragma once
// The TypeScript emitter: the read-only model and the target's options in,
// the files of the client package out (paths relative to the output
// directory, "/"-separated).  Writes nothing.
#include <vector>

#include "quillmere/config/options.h"
#include "quillmere/core/error.h"
#include "quillmere/core/generated_file.h"
#include "quillmere/core/model.h"

namespace quillmere {

[[nodiscard]] Result<std::vector<GeneratedFile>> emit_typescript(const ApiModel& model,
                                                                 const TypeScriptOptions& options);

}  // namespace quillmere
