// The post-emit hook through write_outputs: substitution, where it runs,
// re-hashing, warnings, failures, and the manifest after a failing hook.
#include <unistd.h>

#include "writer_test_support.h"

namespace quillmere::writer_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The shell puts the word after the script in $0, so the output directory lands in $1; for example
// sh("touch x", d) gives the argv sh -c "touch x" sh {output}, run in d.
PostEmitHook sh(const std::string& script, const fs::path& cwd) {
  return {{"sh", "-c", script, "sh", "{output}"}, cwd};
}

TEST(WriterHook, OutputPlaceholderSubstitution) {
  struct Case {
    const char* element;
    const char* output;
    const char* expected;
  };
  // Only the exact, lower-case token is replaced, each occurrence once, and text inserted for it
  // is not searched again.
  const Case cases[] = {
      {"{output}/src", "/w/out", "/w/out/src"},
      {"--root={output}", "/w/out", "--root=/w/out"},
      {"{output}:{output}", "/o", "/o:/o"},
      {"{OUTPUT} { output } {output", "/o", "{OUTPUT} { output } {output"},
      {"{output}", "/a/{output}", "/a/{output}"},  // inserted text is not searched again
      {"fmt", "/o", "fmt"},
      {"", "/o", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(substitute_output(c.element, c.output), c.expected) << c.element;
}

TEST(WriterHook, OutputTextIsAbsolute) {
  const std::string cwd = fs::current_path().string();
  // The path is made absolute against the current directory, with a trailing slash or a final dot
  // component dropped.
  EXPECT_EQ(hook_output_text("out"), cwd + "/out");
  EXPECT_EQ(hook_output_text("out/"), cwd + "/out");
  EXPECT_EQ(hook_output_text("a/b/."), cwd + "/a/b");
  EXPECT_EQ(hook_output_text(""), cwd);
  EXPECT_EQ(hook_output_text("/x/y/"), "/x/y");
  // A byte that is not valid UTF-8 comes out as the replacement character U+FFFD.
  EXPECT_EQ(hook_output_text("/x/\xff" "y"), "/x/\xEF\xBF\xBDy");
}

// A relative output directory reaches a hook that runs elsewhere as the
// absolute path of the same directory.
TEST(WriterHook, RunsInItsDirectoryWithTheAbsoluteOutput) {
  ScratchDir tmp;
  const fs::path conf = tmp / "conf";
  fs::create_directories(conf);
  const fs::path before = fs::current_path();
  // The relative output path resolves against tmp while the hook runs in conf; the old directory
  // is restored before any check.
  fs::current_path(tmp.path());
  const Outcome outcome =
      write_ok("rel/out", {{"a.py", "a\n"}},
               {.hook = sh("pwd > where.txt; printf %s \"$1\" > arg.txt", conf)});
  fs::current_path(before);
  EXPECT_THAT(outcome.warnings, IsEmpty());
  // ScratchDir paths are canonical, so pwd's output matches conf exactly.
  EXPECT_EQ(file_text(conf / "where.txt"), conf.string() + "\n");
  EXPECT_EQ(file_text(conf / "arg.txt"), (tmp / "rel/out").string());
  EXPECT_FALSE(fs::exists(tmp / "rel/out/where.txt"));
}

TEST(WriterHook, ReformattedFilesAreRecordedAsTheHookLeftThem) {
  ScratchDir tmp;
  const fs::path out = tmp / "out";
  const std::vector<GeneratedFile> files = {{"a.py", "a=1\n"}, {"b.py", "b=1\n"}};
  // Appends a line to a.py and creates added.txt, a file the generator never wrote.
  const auto format = sh("printf '# formatted\\n' >> \"$1/a.py\"; echo new > \"$1/added.txt\"", tmp.path());
  Outcome outcome = write_ok(out, files, {.hook = format});
  EXPECT_THAT(outcome.written, ElementsAre("a.py", "b.py"));
  EXPECT_EQ(file_text(out / "a.py"), "a=1\n# formatted\n");
  // The manifest holds the hash of what the hook left, not of the generated text.
  EXPECT_EQ(recorded(out), (FileHashes{{"a.py", sha256_hex("a=1\n# formatted\n")},
                                       {"b.py", sha256_hex("b=1\n")}}));
  // The reformatted file matches its record, not its new text: written again,
  // never blocked.  The file the hook added is not the writer's.
  outcome = write_ok(out, files);
  EXPECT_THAT(outcome.blocked, IsEmpty());
  EXPECT_THAT(outcome.written, ElementsAre("a.py"));
  EXPECT_THAT(outcome.unchanged, ElementsAre("b.py"));
  // added.txt was never recorded, so the writer neither deletes it nor blocks on it.
  EXPECT_EQ(file_text(out / "added.txt"), "new\n");
}

TEST(WriterHook, RemovedFileIsDroppedWithAWarning) {
  ScratchDir tmp;
  const fs::path out = tmp / "out";
  const std::vector<GeneratedFile> files = {{"pkg/a.py", "a\n"}, {"pkg/b.py", "b\n"}};
  // The hook deletes a generated file; its entry is dropped with a warning, and the next write
  // recreates it as an ordinary write.
  Outcome outcome = write_ok(out, files, {.hook = sh("rm \"$1/pkg/a.py\"", tmp.path())});
  EXPECT_THAT(outcome.warnings, ElementsAre("post-emit hook removed pkg/a.py; dropped from manifest"));
  EXPECT_EQ(recorded(out), (FileHashes{{"pkg/b.py", sha256_hex("b\n")}}));
  outcome = write_ok(out, files);
  EXPECT_THAT(outcome.blocked, IsEmpty());
  EXPECT_THAT(outcome.written, ElementsAre("pkg/a.py"));
}

TEST(WriterHook, RunsWhenNothingChanged) {
  ScratchDir tmp;
  const std::vector<GeneratedFile> files = {{"a.py", "a\n"}};
  write_ok(tmp / "out", files);
  // The hook runs in the output directory, so ../ran lands in tmp; its presence proves the hook
  // ran even though every file was unchanged.
  const Outcome outcome = write_ok(tmp / "out", files, {.hook = sh("touch ../ran", tmp / "out")});
  EXPECT_THAT(outcome.unchanged, ElementsAre("a.py"));
  EXPECT_TRUE(fs::exists(tmp / "ran"));
}

TEST(WriterHook, FailuresAndTheirMessages) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::string display;  // "{output}" stands for the absolute output directory
    int exit_code;
  };
  // A failing command exits with code 1, and an empty argv is a configuration error with code 2;
  // the display joins the argv with spaces after substitution.
  const Case cases[] = {
      {"exit 3", {"sh", "-c", "exit 3"}, "input command \"sh -c exit 3\" failed with exit code: 3: ", 1},
      {"exit 1 with output",
       {"sh", "-c", "echo to-the-console >&2; exit 1", "x", "{output}"},
       "input command \"sh -c echo to-the-console >&2; exit 1 x {output}\" failed with exit code: 1: ",
       1},
      {"empty", {}, "invalid configuration: post_emit_hook is empty", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir tmp;
    const fs::path out = tmp / "out";
    auto result = write(out, {{"a.py", "a\n"}}, {.hook = PostEmitHook{c.argv, tmp.path()}});
    ASSERT_FALSE(result);
    std::string display = c.display;
    // 8 is the length of "{output}"; only the first occurrence is replaced, which covers every
    // case here.
    if (auto at = display.find("{output}"); at != std::string::npos) display.replace(at, 8, out.string());
    EXPECT_EQ(result.error().display(), display);
    EXPECT_EQ(result.error().exit_code(), c.exit_code);
    EXPECT_EQ(file_text(out / "a.py"), "a\n");  // writes stay done
  }
}

TEST(WriterHook, ProgramThatCannotStart) {
  ScratchDir tmp;
  const fs::path out = tmp / "out";
  // The program path itself gets {output} substituted, so the error names the absolute path that
  // could not be started; this maps to an Io error with exit code 3.
  auto result = write(out, {{"a.py", "a\n"}},
                      {.hook = PostEmitHook{{"{output}/no-such-tool", "{output}"}, tmp.path()}});
  ASSERT_FALSE(result);
  const auto* io = result.error().get_if<CoreError::Io>();
  ASSERT_NE(io, nullptr) << result.error().display();
  EXPECT_EQ(io->path, (out / "no-such-tool").string());
  EXPECT_EQ(result.error().exit_code(), 3);
}

TEST(WriterHook, KilledHookFails) {
  ScratchDir tmp;
  // The shell sends SIGKILL to itself; the failure records signal 9 and an empty stderr instead of
  // an exit code.
  auto result = write(tmp / "out", {{"a.py", "a\n"}}, {.hook = sh("kill -9 $$", tmp.path())});
  ASSERT_FALSE(result);
  const auto* failed = result.error().get_if<CoreError::InputCommandFailed>();
  ASSERT_NE(failed, nullptr) << result.error().display();
  EXPECT_EQ(failed->signal, 9);
  EXPECT_EQ(failed->stderr_text, "");
}

// A formatter that fixes files and then exits non-zero: the call fails, but
// the manifest records what is on disk now, so the next run does not take
// the generator's own (reformatted or newly written) files for hand edits.
TEST(WriterHook, FailingHookStillLeavesATrueManifest) {
  ScratchDir tmp;
  const fs::path out = tmp / "out";
  write_ok(out, {{"a.py", "a=1\n"}, {"keep.py", "k\n"}, {"stale.py", "s\n"}});
  const std::vector<GeneratedFile> v2 = {{"a.py", "a=2\n"}, {"keep.py", "k\n"}, {"new.py", "n\n"}};
  // The hook appends to a.py and keep.py and then exits 1.
  auto result = write(out, v2,
                      {.hook = sh("printf '#fmt\\n' >> \"$1/a.py\"; printf '#fmt\\n' >> \"$1/keep.py\"; "
                                  "exit 1",
                                  tmp.path())});
  ASSERT_FALSE(result);
  // Stale files are already gone when the hook fails.
  EXPECT_FALSE(fs::exists(out / "stale.py"));
  EXPECT_EQ(recorded(out), (FileHashes{{"a.py", sha256_hex("a=2\n#fmt\n")},
                                       {"keep.py", sha256_hex("k\n#fmt\n")},
                                       {"new.py", sha256_hex("n\n")}}));
  const Outcome outcome = write_ok(out, v2);
  EXPECT_THAT(outcome.blocked, IsEmpty());
  // a.py and keep.py match their records but not the generated text, so both are rewritten; the
  // hook never touched new.py, so it stays unchanged.
  EXPECT_THAT(outcome.written, ElementsAre("a.py", "keep.py"));
  EXPECT_THAT(outcome.unchanged, ElementsAre("new.py"));

  // Also when the hook is missing altogether: what was written is recorded.
  result = write(out, {{"a.py", "a=3\n"}}, {.hook = PostEmitHook{{}, tmp.path()}});
  ASSERT_FALSE(result);
  EXPECT_EQ(recorded(out), (FileHashes{{"a.py", sha256_hex("a=3\n")}}));
}

}  // namespace
}  // namespace quillmere::writer_test
