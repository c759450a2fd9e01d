#pragma once
// The program's command line: its definition, the reading of a successful
// parse into the records, and the two together.
#include <string>
#include <string_view>
#include <vector>

#include "cli/args.h"
#include "cli/parser.h"

namespace quillmere {

// The whole command definition: name, version, about text and the six
// subcommands with their options.  Built fresh on each call.
CommandDef cli_definition();

// Reads the matches of an accepted command line into a Cli, consuming the
// values it reads.  Its failures are usage errors formatted against `def`.
[[nodiscard]] Expected<Cli, CliError> read_cli(ArgMatches&& matches, const CommandDef& def,
                                               std::string_view program = "quillmere");

// Matches `args` (program name not included) against the definition and
// reads the records.  Help and version requests and usage errors come back
// as the CliError.
using ParseOutcome = Expected<Cli, CliError>;
[[nodiscard]] ParseOutcome parse_command_line(const std::vector<std::string>& args,
                                              std::string_view program = "quillmere");

}  // namespace quillmere
