/*
 * Dispatches a parsed subcommand to the run_ function for whichever alternative the CliCommand
 * variant holds, and returns that function's Result<Outcome> unchanged.
 */
#include "lib/commands.h"

#include "quillmere/core/overloaded.h"

namespace quillmere {

Result<Outcome> run(const CliCommand& command) {
  return std::visit(Overloaded{
                        [](const PythonArgs& a) { return run_python(a); },
                        [](const TypescriptArgs& a) { return run_typescript(a); },
                        [](const GenerateArgs& a) { return run_generate(a); },
                        [](const InitArgs& a) { return run_init(a); },
                        [](const CheckArgs& a) { return run_check(a); },
                        [](const PrintIrArgs& a) { return run_print_ir(a); },
                    },
                    command);
}

}  // namespace quillmere
