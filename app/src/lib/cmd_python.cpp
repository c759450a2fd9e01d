#include "lib/commands.h"
#include "lib/generation.h"
#include "lib/spec_loading.h"
#include "quillmere/core/case.h"
#include "quillmere/python/emit.h"

namespace quillmere {

// Fixed order: feedback check, read, package name, model and emitter, write,
// report.  Nothing touches the output directory before the writer, so any
// earlier failure leaves it as it was.
Result<Outcome> run_python(const PythonArgs& args, const Generators& generators) {
  QM_TRY_VOID(check_feedback_loop(args.input, args.output));
  DocumentValue document = QM_TRY(read_spec_file(args.input));
  PythonOptions options = single_spec_python_options(
      default_package_name(args.package_name, document, to_snake_case, '_'));
  // A name from the title that cannot name the package ("json", "class")
  // takes a suffix, so the default road always works; a given one is
  // checked as it stands.
  if (!args.package_name && !check_python_package_name(options).has_value())
    options.package_name += "_client";
  const GeneratedClient client = QM_TRY(generators.python(std::move(document), options));
  return write_single_target(args.output, client, args.force, args.dry_run, args.json,
                             Language::Python);
}

Result<Outcome> run_python(const PythonArgs& args) { return run_python(args, Generators{}); }

}  // namespace quillmere
