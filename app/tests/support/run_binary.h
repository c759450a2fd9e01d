#pragma once
// Runs the built quillmere executable as a child process for end-to-end
// tests, capturing its standard output, standard error and exit code.
#include <string>
#include <vector>

namespace quillmere {

struct BinaryRun {
  // The process's exit code; 128 + N when it was killed by signal N, and -1
  // when it could not be started at all (err then says why).
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs `program` with `args` (program name not included) in `cwd` (the
// current directory when empty), feeding `stdin_text` to its standard input.
// The environment is inherited.  Give `program` as an absolute path when
// `cwd` is set: a relative one would be looked up from `cwd`.
BinaryRun run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd = "", const std::string& stdin_text = "");

// run_program with QUILLMERE_BINARY, the path of the built quillmere.
BinaryRun run_quillmere(const std::vector<std::string>& args, const std::string& cwd = "",
                        const std::string& stdin_text = "");

}  // namespace quillmere

using quillmere::BinaryRun;
using quillmere::run_program;
using quillmere::run_quillmere;
