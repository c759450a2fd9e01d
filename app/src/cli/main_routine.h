#pragma once

namespace quillmere {

// The whole life of the process: parse the command line, run the chosen
// subcommand, print what comes back; returns the exit code.
int main_routine(int argc, char** argv);

}  // namespace quillmere
