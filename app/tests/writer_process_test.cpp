// The writer across processes: two writers on one directory at once, and a
// writer killed part-way through.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>

#include "writer_test_support.h"

namespace quillmere::writer_test {
namespace {

std::string path_of(int i) { return "pkg/sub" + std::to_string(i % 5) + "/m" + std::to_string(i) + ".py"; }

std::vector<GeneratedFile> version(int v, int count, std::size_t size) {
  std::vector<GeneratedFile> files;
  for (int i = 0; i < count; ++i) {
    std::string text = "# version " + std::to_string(v) + " of file " + std::to_string(i) + "\n";
    text.append(size, static_cast<char>('a' + v % 26));
    files.push_back({path_of(i), std::move(text)});
  }
  return files;
}

int wait_exit(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> temporaries(const fs::path& out) {
  std::vector<std::string> found;
  for (const std::string& p : tree(out)) {
    if (p.find("quillmere-tmp") != std::string::npos) found.push_back(p);
  }
  return found;
}

// Both writers finish every call without error or refusal; the lock keeps
// their plans, writes and manifests from interleaving, so the directory ends
// as one complete version with a manifest that matches it.
TEST(WriterProcesses, TwoWritersOnOneDirectory) {
  ScratchDir tmp;
  const fs::path out = tmp / "out";
  constexpr int kFiles = 40;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = ::fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      const auto files = version(c + 1, kFiles, 2000);
      for (int round = 0; round < 15; ++round) {
        auto result = write(out, files, {.at = {1738310709 + round, 0}});
        if (!result) {
          std::cerr << "child " << c << ": " << result.error().display() << "\n";
          ::_exit(1);
        }
        if (!result->blocked.empty()) ::_exit(2);
      }
      ::_exit(0);
    }
  }
  EXPECT_EQ(wait_exit(children[0]), 0);
  EXPECT_EQ(wait_exit(children[1]), 0);

  const FileHashes manifest = recorded(out);
  ASSERT_EQ(manifest.size(), static_cast<std::size_t>(kFiles));
  const std::string first = file_text(out / path_of(0)).value_or("");
  const int winner = first.starts_with("# version 1 ") ? 1 : 2;
  const auto expected = version(winner, kFiles, 2000);
  for (const GeneratedFile& f : expected) {
    EXPECT_EQ(file_text(out / f.path), f.contents) << f.path;
    EXPECT_EQ(manifest.at(f.path), sha256_hex(f.contents)) << f.path;
  }
  EXPECT_TRUE(temporaries(out).empty());
}

// SIGKILL at various moments of a write: every file holds either its
// previous text or the new one in full, the manifest stays readable, and the
// lock dies with the process.
TEST(WriterProcesses, KilledWriterLeavesEveryFileOldOrNew) {
  ScratchDir tmp;
  const fs::path out = tmp / "out";
  constexpr int kFiles = 120;
  constexpr std::size_t kSize = 16 * 1024;
  write_ok(out, version(0, kFiles, kSize));
  const useconds_t delays[] = {0, 100, 500, 1000, 2000, 4000, 8000, 15000, 30000, 60000, 120000};
  int interrupted = 0;
  int round = 0;
  for (useconds_t delay : delays) {
    ++round;
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::string> before;
    for (int i = 0; i < kFiles; ++i) before.push_back(file_text(out / path_of(i)).value_or("<absent>"));
    const auto next = version(round, kFiles, kSize);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Earlier rounds may have been killed after their renames but before
      // their manifest, so the files are newer than the record: force.
      auto result = write(out, next, {.force = true});
      ::_exit(result ? 0 : 1);
    }
    ::usleep(delay);
    ::kill(pid, SIGKILL);
    const int status = wait_exit(pid);
    EXPECT_TRUE(status == 0 || status == 128 + SIGKILL) << status;
    int old_count = 0, new_count = 0;
    for (int i = 0; i < kFiles; ++i) {
      const auto now = file_text(out / path_of(i));
      ASSERT_TRUE(now.has_value()) << path_of(i);
      if (*now == before[i]) {
        ++old_count;
      } else if (*now == next[i].contents) {
        ++new_count;
      } else {
        ADD_FAILURE() << path_of(i) << " holds neither its old nor its new text (" << now->size()
                      << " bytes)";
      }
    }
    if (old_count != 0 && new_count != 0) ++interrupted;
    EXPECT_TRUE(parse_manifest(manifest_of(out)).has_value());
  }
  std::cout << "writes interrupted part-way: " << interrupted << " of " << round << "\n";
  // Nothing is left locked or half-recorded that a forced write cannot finish.
  const auto last = version(99, kFiles, kSize);
  const Outcome outcome = write_ok(out, last, {.force = true});
  EXPECT_TRUE(outcome.blocked.empty());
  EXPECT_EQ(recorded(out).size(), static_cast<std::size_t>(kFiles));
  EXPECT_TRUE(temporaries(out).empty());
}

}  // namespace
}  // namespace quillmere::writer_test
