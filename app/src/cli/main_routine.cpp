/*
 * Writes a not-built notice to stderr and returns exit code 1.
 */
#include "cli/main_routine.h"

#include <cstdio>

namespace quillmere {

int main_routine(int, char**) {
  std::fputs("quillmere: not built yet\n", stderr);
  return 1;
}

}  // namespace quillmere
