#pragma once
#include <cstdio>

#include "quillmere/core/error.h"
#include "writer/outcome.h"

namespace quillmere {

// The whole life of the process: parse the command line, run the chosen
// subcommand, print what comes back; returns the exit code.
int main_routine(int argc, char** argv);

// Turns what the subcommand returned into the lines on `err` and the exit
// code: 0 for an outcome with nothing blocked, 1 after the refusal list,
// else the error's own code after its "error: " line.
int finish_run(const Result<Outcome>& outcome, std::FILE* err);

}  // namespace quillmere
