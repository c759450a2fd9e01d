#pragma once
// One road per subcommand.  Each prints its own normal output and returns
// an Outcome (empty for init, check and print-ir) or the error to print.
#include "cli/args.h"
#include "quillmere/core/error.h"
#include "writer/outcome.h"

namespace quillmere {

[[nodiscard]] Result<Outcome> run_python(const PythonArgs& args);
[[nodiscard]] Result<Outcome> run_typescript(const TypescriptArgs& args);
[[nodiscard]] Result<Outcome> run_generate(const GenerateArgs& args);
[[nodiscard]] Result<Outcome> run_init(const InitArgs& args);
[[nodiscard]] Result<Outcome> run_check(const CheckArgs& args);
[[nodiscard]] Result<Outcome> run_print_ir(const PrintIrArgs& args);

// Dispatches on the subcommand.
[[nodiscard]] Result<Outcome> run(const CliCommand& command);

}  // namespace quillmere
