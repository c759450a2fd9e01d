#include "quillmere/core/utf8.h"
#include "lib/main_routine.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "lib/commands.h"

namespace quillmere {
namespace {

// One whole line (or block) per call, so nothing of ours interleaves with
// another writer mid-line.
void write_all(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// The file name of argv[0], shown in usage lines; the fixed name when the
// path gives none.
std::string program_name(int argc, char** argv) {
  if (argc < 1 || argv[0] == nullptr) return "quillmere";
  std::string_view path = argv[0];
  const std::size_t slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  if (path.empty()) return "quillmere";
  return utf8::lossy(path);
}

}  // namespace

int main_routine(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");

  ParseOutcome parsed = parse_command_line(args, program_name(argc, argv));
  if (!parsed) {
    const CliError& stop = parsed.error();
    write_all(stop.use_stdout() ? stdout : stderr, stop.text);
    return stop.exit_code();
  }

  try {
    const Result<Outcome> outcome = run(parsed->subcommand);
    // Whatever run printed comes first.
    std::cout.flush();
    std::fflush(stdout);
    return finish_run(outcome, stderr);
  } catch (const std::exception& e) {
    // Failures travel as values; an exception escaping a road (allocation,
    // a library throwing) still ends with a message rather than an abort.
    std::cout.flush();
    std::fflush(stdout);
    write_all(stderr, std::string("error: ") + e.what() + "\n");
    return 1;
  }
}

int finish_run(const Result<Outcome>& outcome, std::FILE* err) {
  if (!outcome) {
    write_all(err, "error: " + outcome.error().display() + "\n");
    return outcome.error().exit_code();
  }
  if (outcome->blocked.empty()) return 0;
  write_all(err, "error: refusing to overwrite hand-edited files (use --force):\n");
  for (const std::string& path : outcome->blocked) write_all(err, "  ! " + path + "\n");
  return 1;
}

}  // namespace quillmere
