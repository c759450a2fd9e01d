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

// The check of the options' package name that emit_python makes before it
// emits anything: InvalidConfig, naming the name and why, when the package
// could not be imported under it.
[[nodiscard]] Status check_python_package_name(const PythonOptions& options);

}  // namespace quillmere
