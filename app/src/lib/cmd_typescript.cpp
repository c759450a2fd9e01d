#include "lib/commands.h"
#include "lib/generation.h"
#include "lib/spec_loading.h"
#include "quillmere/core/case.h"

namespace quillmere {

// The `python` road with kebab-case package names, the TypeScript options
// and emitter, and the language recorded in the manifest.
Result<Outcome> run_typescript(const TypescriptArgs& args, const Generators& generators) {
  QM_TRY_VOID(check_feedback_loop(args.input, args.output));
  DocumentValue document = QM_TRY(read_spec_file(args.input));
  TypeScriptOptions options = single_spec_typescript_options(
      default_package_name(args.package_name, document, to_kebab_case, '-'));
  const GeneratedClient client = QM_TRY(generators.typescript(std::move(document), options));
  return write_single_target(args.output, client, args.force, args.dry_run, args.json,
                             Language::Typescript);
}

Result<Outcome> run_typescript(const TypescriptArgs& args) {
  return run_typescript(args, Generators{});
}

}  // namespace quillmere
