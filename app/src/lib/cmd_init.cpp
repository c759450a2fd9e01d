/*
 * Runs `init`: writes a configuration file where `args.into` says, then prints the written path on
 * standard output.
 */
#include <cstdio>

#include "config/file_io.h"
#include "config/load.h"
#include "lib/commands.h"

namespace quillmere {

Result<Outcome> run_init(const InitArgs& args) {
  std::filesystem::path written = QM_TRY(init_config(args.into));
  std::string line = "wrote " + config::shown_path(written) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  return Outcome{};
}

}  // namespace quillmere
