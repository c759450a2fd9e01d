#pragma once
// The Python emitter: the read-only model and the target's options in, the
// files of the client package out (paths relative to the output directory,
// "/"-separated).  Writes nothing.
#include <vector>

#include "quillmere/config/options.h"
#include "quillmere/core/error.h"
#include "quillmere/core/generated_file.h"
#include "quillmere/core/model.h"

namespace quillmere {

[[nodiscard]] Result<std::vector<GeneratedFile>> emit_python(const ApiModel& model,
                                                             const PythonOptions& options);

}  // namespace quillmere
