#pragma once
// The CPU time this process has used: what bound tests measure, so that
// other work on a busy machine does not count against their limits.
#include <time.h>

#include <chrono>

namespace quillmere::testing {

inline std::chrono::nanoseconds cpu_time() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace quillmere::testing
