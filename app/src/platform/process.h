#pragma once
// Child processes, started without a shell.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "quillmere/core/error.h"

namespace quillmere {

// How a child ended: an exit code, or the signal that killed it.
struct ExitStatus {
  bool signaled = false;
  int code = 0;  // exit code, or the signal number when signaled
  bool success() const { return !signaled && code == 0; }
};

struct CapturedRun {
  ExitStatus status;
  std::string out;
  std::string err;
};

// Runs argv[0] (looked up on PATH) with the other elements as arguments, in
// `cwd` (empty: the current directory), with `env` added to this process's
// environment, standard input from /dev/null, and both output streams
// captured completely.  A program that cannot be started is an Io error
// naming argv[0].
[[nodiscard]] Result<CapturedRun> run_captured(const std::vector<std::string>& argv,
                                               const std::filesystem::path& cwd,
                                               const std::map<std::string, std::string>& env);

// Runs argv with this process's standard streams and waits for it; with
// `output_to_stderr` its standard output goes to this process's standard
// error instead.
[[nodiscard]] Result<ExitStatus> run_inherited(const std::vector<std::string>& argv,
                                               const std::filesystem::path& cwd,
                                               bool output_to_stderr = false);

}  // namespace quillmere
