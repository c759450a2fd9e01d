// The child-process runner the end-to-end tests rely on.
#include <gtest/gtest.h>

#include <string>

#include "support/run_binary.h"

namespace {

// The shell writes to each stream and exits with 7, so the run must keep standard output, standard
// error and the exit status apart.
TEST(RunBinary, CapturesBothStreamsAndExitCode) {
  const BinaryRun run = run_program("/bin/sh", {"-c", "printf out; printf err >&2; exit 7"});
  EXPECT_EQ(run.exit_code, 7);
  EXPECT_EQ(run.out, "out");
  EXPECT_EQ(run.err, "err");
}

TEST(RunBinary, LargeOutputOnBothStreamsDoesNotDeadlock) {
  // Far beyond a pipe's buffer on each stream, written interleaved.
  const BinaryRun run = run_program(
      "/bin/sh",
      {"-c", "i=0; while [ $i -lt 2000 ]; do "
             "echo 0123456789012345678901234567890123456789012345678901234567890123; "
             "echo abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcd >&2; "
             "i=$((i+1)); done"});
  EXPECT_EQ(run.exit_code, 0);
  // Each echoed line is 64 characters plus a newline, so 2000 lines give 130,000 bytes per stream.
  // Both pipes must be drained together, or the child blocks on a full pipe.
  EXPECT_EQ(run.out.size(), 2000u * 65u);
  EXPECT_EQ(run.err.size(), 2000u * 65u);
}

TEST(RunBinary, FeedsLargeStdinWhileReadingOutput) {
  std::string input;
  for (int i = 0; i < 20000; ++i) input += "line of input text\n";
  // The third argument is the working directory; an empty string here leaves it unset. 20,000
  // lines of 19 bytes make 380,000 bytes, which cat echoes back, so stdin must be written while
  // stdout is read.
  const BinaryRun run = run_program("/bin/cat", {}, "", input);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, input);
}

TEST(RunBinary, ChildIgnoringStdinStillFinishes) {
  // /bin/true exits without reading its 1 MiB of input. The runner must cope with the pipe closing
  // before the input is fully written.
  const BinaryRun run = run_program("/bin/true", {}, "", std::string(1 << 20, 'x'));
  EXPECT_EQ(run.exit_code, 0);
}

TEST(RunBinary, RunsInTheGivenDirectory) {
  const BinaryRun run = run_program("/bin/pwd", {}, "/tmp");
  EXPECT_EQ(run.out, "/tmp\n");
}

TEST(RunBinary, SignalDeathReportsOneHundredTwentyEightPlusSignal) {
  const BinaryRun run = run_program("/bin/sh", {"-c", "kill -9 $$"});
  // The shell sends SIGKILL to itself, so the expected code is 128 + 9 = 137.
  EXPECT_EQ(run.exit_code, 128 + 9);
}

TEST(RunBinary, MissingProgramIsReportedNotThrown) {
  const BinaryRun run = run_program("/nonexistent/program", {});
  // A program that cannot be started gives exit code -1 and a message naming the path in err,
  // rather than an exception.
  EXPECT_EQ(run.exit_code, -1);
  EXPECT_NE(run.err.find("/nonexistent/program"), std::string::npos);
}

TEST(RunBinary, RunsTheBuiltProgram) {
  const BinaryRun run = run_quillmere({});
  // Only the start is checked, not the program's exit status; err is printed on failure.
  EXPECT_NE(run.exit_code, -1) << run.err;
}

}  // namespace
