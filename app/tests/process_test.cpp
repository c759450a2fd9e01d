/*
 * Exercises the two ways of starting a child process. run_captured collects standard output and
 * standard error into strings and returns them with the exit status. run_inherited only waits for
 * the status. When a child cannot start, including when its working directory is missing, both
 * return an I/O error that names the program. Shell scripts built by sh let one child write to
 * both streams, exit with a chosen code or kill itself, and scratch_dir gives each test process
 * its own directory under the system temporary path.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// Wraps a script as an sh -c argument vector, so one child can use redirection, exit codes and $$.
std::vector<std::string> sh(const std::string& script) { return {"sh", "-c", script}; }

// A scratch directory of this process: several test runs may share /tmp.
fs::path scratch_dir(const std::string& name) {
  // For the name x in process 4242 this gives the temporary directory joined with x_4242.
  return fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
}

TEST(RunCaptured, CapturesBothStreamsAndTheExitCode) {
  // printf adds no newline, so each captured stream must hold exactly out or err; exit 3 checks
  // that the code comes back unchanged.
  auto r = run_captured(sh("printf out; printf err >&2; exit 3"), {}, {});
  ASSERT_TRUE(r.has_value()) << r.error().display();
  EXPECT_EQ(r->out, "out");
  EXPECT_EQ(r->err, "err");
  EXPECT_FALSE(r->status.signaled);
  EXPECT_EQ(r->status.code, 3);
  EXPECT_FALSE(r->status.success());
}

TEST(RunCaptured, ArgumentsAreNotSplitOrQuoted) {
  // printf repeats its format once per argument, so each bracket pair shows one argv element as
  // received. The space, the dollar sign and the quotes stay literal because no shell ever sees
  // them.
  auto r = run_captured({"printf", "[%s]", "a b", "$HOME", "'q'"}, {}, {});
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->out, "[a b][$HOME]['q']");
  EXPECT_TRUE(r->status.success());
}

TEST(RunCaptured, StandardInputIsEmpty) {
  // cat ends at once only if its standard input is at end of file, so this test finishing with
  // empty output shows the child got an empty input.
  auto r = run_captured({"cat"}, {}, {});
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->out, "");
  EXPECT_TRUE(r->status.success());
}

TEST(RunCaptured, WorkingDirectoryAndEnvironment) {
  const fs::path dir = scratch_dir("quillmere_process_test_cwd");
  fs::create_directories(dir);
  // Overwrite flag 1 sets both variables in this process. The child should inherit the first
  // unchanged and see the second replaced by the map passed to run_captured.
  setenv("QUILLMERE_PROCESS_TEST_INHERITED", "inherited", 1);
  setenv("QUILLMERE_PROCESS_TEST_REPLACED", "old", 1);
  auto r = run_captured(
      sh("pwd; echo $QUILLMERE_PROCESS_TEST_INHERITED $QUILLMERE_PROCESS_TEST_REPLACED $ADDED"), dir,
      {{"QUILLMERE_PROCESS_TEST_REPLACED", "new"}, {"ADDED", "x"}});
  ASSERT_TRUE(r.has_value());
  // The expected path is the canonical one, with links in the temporary directory resolved, as the
  // child's pwd prints it.
  EXPECT_EQ(r->out, fs::canonical(dir).string() + "\ninherited new x\n");
  // An empty directory means the current one.
  auto here = run_captured({"pwd"}, fs::path(), {});
  ASSERT_TRUE(here.has_value());
  EXPECT_EQ(here->out, fs::current_path().string() + "\n");
  fs::remove_all(dir);
}

TEST(RunCaptured, ProgramsThatCannotStartAreIoErrors) {
  auto missing = run_captured({"quillmere-no-such-program"}, {}, {});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().display(),
            "I/O error at quillmere-no-such-program: No such file or directory (os error 2)");
  // A working directory that does not exist also stops the start, and the error names the program,
  // true, not the directory.
  auto bad_dir = run_captured({"true"}, "/nonexistent/quillmere/dir", {});
  ASSERT_FALSE(bad_dir.has_value());
  EXPECT_EQ(bad_dir.error().display(),
            "I/O error at true: No such file or directory (os error 2)");
}

TEST(RunCaptured, ASignalIsReportedAsSuch) {
  // The shell kills itself after printing. The status is then marked signaled, code holds the
  // signal number instead of an exit code, and the partial output is not the point of the check.
  auto r = run_captured(sh("printf partial; kill -9 $$"), {}, {});
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->status.signaled);
  EXPECT_EQ(r->status.code, SIGKILL);
  EXPECT_FALSE(r->status.success());
}

// Both pipes must be drained while the child runs: 1000000 bytes go to standard error before and
// after 52428800 bytes on standard output. That gives the 2000000 bytes of err and 52428800 bytes
// of out checked below, which shows no byte was lost.
TEST(RunCaptured, LargeOutputsOnBothStreamsDoNotDeadlock) {
  // 50 MB on standard output while standard error fills its pipe too.
  auto r = run_captured(
      sh("head -c 1000000 /dev/zero | tr '\\0' e >&2; head -c 52428800 /dev/zero | tr '\\0' o; "
         "head -c 1000000 /dev/zero | tr '\\0' e >&2"),
      {}, {});
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->status.success());
  EXPECT_EQ(r->out.size(), 52428800u);
  EXPECT_EQ(r->err.size(), 2000000u);
  EXPECT_EQ(r->out.find_first_not_of('o'), std::string::npos);
}

TEST(RunInherited, WaitsForTheExitStatus) {
  // run_inherited takes only the argument vector and a working directory, and returns the status
  // itself rather than any captured text.
  auto ok = run_inherited({"true"}, {});
  ASSERT_TRUE(ok.has_value());
  EXPECT_TRUE(ok->success());
  auto fail = run_inherited(sh("exit 7"), {});
  ASSERT_TRUE(fail.has_value());
  EXPECT_EQ(fail->code, 7);
  const fs::path dir = scratch_dir("quillmere_process_test_inherited");
  fs::create_directories(dir);
  // touch uses a relative path, so the marker appearing in dir proves the working directory was
  // applied.
  auto in_dir = run_inherited(sh("touch marker"), dir);
  ASSERT_TRUE(in_dir.has_value());
  EXPECT_TRUE(fs::exists(dir / "marker"));
  fs::remove_all(dir);
  // A program that cannot start is reported exactly as run_captured reports it.
  auto missing = run_inherited({"quillmere-no-such-program"}, {});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().display(),
            "I/O error at quillmere-no-such-program: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quillmere
