// A write killed at every point where it changes a name in the output
// directory (each rename and each removal), then the next write, from
// another spec: it must take every file the killed write left for the
// generator's own, remove what that write left half-done, and still refuse
// a file edited by hand since.
//
// This executable puts its own renameat and unlinkat in front of the C
// library's, so that a forked writer can be killed just before its N-th
// such call.
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "writer/pending.h"
#include "writer_test_support.h"

namespace {

// Armed only in a forked child: 0 is off.
int g_kill_before_step = 0;
int g_steps = 0;
const char* g_kill_before_rename_to = nullptr;

void step() {
  if (g_kill_before_step != 0 && ++g_steps == g_kill_before_step) ::raise(SIGKILL);
}

}  // namespace

extern "C" int renameat(int old_dir, const char* old_path, int new_dir, const char* new_path) {
  using Fn = int (*)(int, const char*, int, const char*);
  static const Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "renameat"));
  if (g_kill_before_rename_to != nullptr && std::strcmp(new_path, g_kill_before_rename_to) == 0) {
    ::raise(SIGKILL);
  }
  step();
  return real(old_dir, old_path, new_dir, new_path);
}

extern "C" int unlinkat(int dir, const char* path, int flags) {
  using Fn = int (*)(int, const char*, int);
  static const Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "unlinkat"));
  step();
  return real(dir, path, flags);
}

namespace quillmere::writer_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the directory held, a write from another spec that was killed, and
// the write from a third spec that follows it.
const std::vector<GeneratedFile> kBefore = {
    {"keep.py", "k = 1\n"}, {"change.py", "c = 1\n"}, {"drop.py", "d = 1\n"},
    {"sub/old.py", "o = 1\n"}};
const std::vector<GeneratedFile> kKilled = {
    {"keep.py", "k = 1\n"}, {"change.py", "c = 2\n"}, {"new.py", "n = 2\n"},
    {"sub2/made.py", "m = 2\n"}};
const std::vector<GeneratedFile> kNext = {
    {"keep.py", "k = 3\n"}, {"change.py", "c = 3\n"}, {"other.py", "x = 3\n"}};

// Runs the killed write in a child, armed as `arm` says.  True when the
// child was killed, false when it ran to its end.
template <class Arm>
bool killed_write(const fs::path& out, const std::vector<GeneratedFile>& files, Arm arm,
                  const WriteOptions& options = {}) {
  const pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return false;
  }
  if (pid == 0) {
    arm();
    const auto result = write(out, files, options);
    ::_exit(result && result->blocked.empty() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) ADD_FAILURE() << "waitpid failed";
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the killed write failed";
  return false;
}

// The files below `out` (a killed write may leave a directory it would have
// pruned, emptied, which is no file of anyone).
std::vector<std::string> files_below(const fs::path& out) {
  std::vector<std::string> files;
  for (std::string& path : tree(out)) {
    if (!path.ends_with('/')) files.push_back(std::move(path));
  }
  return files;
}

std::vector<std::string> expected_tree(const std::vector<GeneratedFile>& files) {
  std::vector<std::string> paths = {".quillmere-manifest.json", ".quillmere-manifest.json.lock"};
  for (const GeneratedFile& f : files) paths.push_back(f.path);
  std::sort(paths.begin(), paths.end());
  return paths;
}

FileHashes hashes_of(const std::vector<GeneratedFile>& files) {
  FileHashes hashes;
  for (const GeneratedFile& f : files) hashes.emplace(f.path, sha256_hex(f.contents));
  return hashes;
}

TEST(WriterCrash, NextWriteTakesOverAfterAKillAtEveryStep) {
  int kills = 0;
  for (int at = 1;; ++at) {
    SCOPED_TRACE("killed before step " + std::to_string(at));
    ScratchDir tmp;
    const fs::path out = tmp / "out";
    write_ok(out, kBefore);
    if (!killed_write(out, kKilled, [at] { g_kill_before_step = at; })) break;
    ++kills;
    // Every file holds one of its versions in full.
    for (const char* path : {"keep.py", "change.py"}) {
      const auto text = file_text(out / path);
      ASSERT_TRUE(text.has_value()) << path;
    }

    // A dry run plans what the write then does.
    const Outcome planned = write_ok(out, kNext, {.dry_run = true});
    const Outcome outcome = write_ok(out, kNext);
    EXPECT_EQ(planned, outcome);
    EXPECT_THAT(outcome.blocked, IsEmpty());
    EXPECT_THAT(outcome.written, ElementsAre("change.py", "keep.py", "other.py"));
    EXPECT_EQ(files_below(out), expected_tree(kNext));  // no temporary file, no record
    EXPECT_EQ(recorded(out), hashes_of(kNext));
    for (const GeneratedFile& f : kNext) EXPECT_EQ(file_text(out / f.path), f.contents);
  }
  // Renames of the record, three files and the manifest; two deletes, a
  // pruned directory and the record's removal.
  EXPECT_GE(kills, 9);
}

// A file edited by hand after the kill is refused whatever the killed write
// got to, and so is one that was never the generator's.
TEST(WriterCrash, HandEditsAfterAKillAreStillRefused) {
  for (int at = 1;; ++at) {
    SCOPED_TRACE("killed before step " + std::to_string(at));
    ScratchDir tmp;
    const fs::path out = tmp / "out";
    write_ok(out, kBefore);
    if (!killed_write(out, kKilled, [at] { g_kill_before_step = at; })) break;
    put_file(out / "change.py", "c = 1  # mine\n");
    put_file(out / "other.py", "not generated\n");
    const auto before = tree(out);
    const Outcome outcome = write_ok(out, kNext);
    EXPECT_THAT(outcome.blocked, ElementsAre("change.py", "other.py"));
    EXPECT_EQ(tree(out), before);
    EXPECT_EQ(file_text(out / "change.py"), "c = 1  # mine\n");
  }
}

// Two writes killed one after the other: the third knows the files of both.
TEST(WriterCrash, RecordsOfSeveralKilledWritesAddUp) {
  ScratchDir tmp;
  const fs::path out = tmp / "out";
  write_ok(out, kBefore);
  // Killed as it would write the manifest: every file is in place.
  ASSERT_TRUE(killed_write(out, kKilled, [] { g_kill_before_rename_to = ".quillmere-manifest.json"; }));
  const std::vector<GeneratedFile> second = {{"keep.py", "k = 2\n"}, {"third.py", "t = 2\n"}};
  ASSERT_TRUE(killed_write(out, second, [] { g_kill_before_rename_to = "third.py"; }));
  EXPECT_EQ(file_text(out / "keep.py"), "k = 2\n");
  EXPECT_EQ(file_text(out / "new.py"), "n = 2\n");
  EXPECT_FALSE(fs::exists(out / "third.py"));
  EXPECT_TRUE(fs::exists(out / "third.quillmere-tmp"));
  const PendingHashes pending = parse_pending(file_text(out / ".quillmere-manifest.json.pending").value())
                                    .value_or(PendingHashes{});
  EXPECT_TRUE(is_pending(pending, "new.py", sha256_hex("n = 2\n")));
  EXPECT_TRUE(is_pending(pending, "keep.py", sha256_hex("k = 2\n")));

  const Outcome outcome = write_ok(out, kNext);
  EXPECT_THAT(outcome.blocked, IsEmpty());
  EXPECT_THAT(outcome.deleted, ElementsAre("new.py", "sub2/made.py"));
  EXPECT_EQ(tree(out), expected_tree(kNext));
}

// A post-emit hook that rewrites the files: once the writer has recorded
// what the hook left, a kill before the manifest leaves nothing unknown.
TEST(WriterCrash, FilesAsTheHookLeftThemAreRecordedBeforeTheManifest) {
  ScratchDir tmp;
  const fs::path out = tmp / "out";
  write_ok(out, kBefore);
  const PostEmitHook hook{{"sh", "-c", "for f in \"$1\"/*.py; do echo '# formatted' >> \"$f\"; done",
                           "sh", "{output}"},
                          tmp.path()};
  ASSERT_TRUE(killed_write(out, kKilled, [] { g_kill_before_rename_to = ".quillmere-manifest.json"; },
                           {.hook = hook}));
  EXPECT_EQ(file_text(out / "new.py"), "n = 2\n# formatted\n");
  const Outcome outcome = write_ok(out, kNext);
  EXPECT_THAT(outcome.blocked, IsEmpty());
  EXPECT_EQ(tree(out), expected_tree(kNext));
}

}  // namespace
}  // namespace quillmere::writer_test
