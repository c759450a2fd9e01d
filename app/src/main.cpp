/*
 * Forwards the process arguments to main_routine and returns its exit code.
 */
#include "lib/main_routine.h"

int main(int argc, char** argv) { return quillmere::main_routine(argc, argv); }
