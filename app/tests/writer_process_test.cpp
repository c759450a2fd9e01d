// The writer across processes: two writers on one directory at once, and a
// writer killed part-way through, in this process's fork and as the built
// program.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "support/run_binary.h"
#include "writer_test_support.h"

extern char** environ;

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

// A spec whose Python client has one model module per schema; `version`
// changes every one of them.
std::string many_schemas_spec(int schemas, int version) {
  std::string spec =
      "openapi: 3.1.0\ninfo: {title: Many, version: '1'}\npaths:\n  /things:\n    get:\n"
      "      operationId: listThings\n      responses:\n        '200':\n          description: ok\n"
      "          content:\n            application/json:\n"
      "              schema: {$ref: '#/components/schemas/Thing0'}\ncomponents:\n  schemas:\n";
  for (int i = 0; i < schemas; ++i) {
    spec += "    Thing" + std::to_string(i) + ":\n      type: object\n      properties: {name" +
            std::to_string(version) + ": {type: string}, count: {type: integer}}\n";
  }
  return spec;
}

// Starts the built program with its output streams discarded.
pid_t start_quillmere(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> argv = {QUILLMERE_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The program killed with SIGKILL at moments spread over a run of it,
// each time writing a spec other than the one the directory was generated
// from; then a run with yet another spec must go through without a block
// and leave no temporary file or record behind.  A file edited by hand
// after such a kill is still refused.
TEST(WriterProcesses, KilledProgramThenAnotherSpec) {
  ScratchDir tmp;
  const std::string cwd = tmp.path().string();
  constexpr int kSchemas = 300;
  for (int v = 0; v < 3; ++v) {
    put_file(tmp / ("v" + std::to_string(v) + ".yaml"), many_schemas_spec(kSchemas, v));
  }
  const auto run = [&](int version, const char* out) {
    return run_quillmere({"python", "-i", "v" + std::to_string(version) + ".yaml", "-o", out}, cwd);
  };

  // How long one run over an earlier version takes here.
  ASSERT_EQ(run(0, "timing").exit_code, 0);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run(1, "timing").exit_code, 0);
  const auto whole = std::chrono::steady_clock::now() - start;

  const fs::path out = tmp / "out";
  ASSERT_EQ(run(0, "out").exit_code, 0);
  int mid_write = 0, kills = 0;
  int version = 0;
  // Starts a run over the next version and kills it: after `delay`, or,
  // without one, as soon as its pending record shows it is replacing files
  // (the program is never made to wait for the test).
  const auto start_and_kill = [&](int killed_version,
                                   std::optional<std::chrono::nanoseconds> delay) {
    const pid_t pid = start_quillmere(
        {"python", "-i", "v" + std::to_string(killed_version) + ".yaml", "-o", "out"}, cwd);
    if (pid <= 0) return false;
    if (delay) {
      std::this_thread::sleep_for(*delay);
    } else {
      int status = 0;
      while (!fs::exists(out / ".quillmere-manifest.json.pending") &&
             ::waitpid(pid, &status, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return true;
  };
  const auto kill_then_next = [&](std::optional<std::chrono::nanoseconds> delay) {
    ++kills;
    const int killed_version = (version + 1) % 3;
    const int next_version = (version + 2) % 3;
    ASSERT_TRUE(start_and_kill(killed_version, delay));
    if (fs::exists(out / ".quillmere-manifest.json.pending")) ++mid_write;

    const BinaryRun next = run(next_version, "out");
    EXPECT_EQ(next.exit_code, 0) << next.err;
    EXPECT_NE(next.out.find(" deleted, 0 blocked, "), std::string::npos) << next.out;
    for (const std::string& path : tree(out)) {
      EXPECT_EQ(path.find("quillmere-tmp"), std::string::npos) << path;
      EXPECT_NE(path, ".quillmere-manifest.json.pending");
    }
    const FileHashes manifest = recorded(out);
    EXPECT_EQ(manifest.size(), static_cast<std::size_t>(kSchemas + 9));
    for (const auto& [path, hash] : manifest) {
      EXPECT_EQ(sha256_hex(file_text(out / path).value_or("")), hash) << path;
    }
    version = next_version;
  };
  for (const int tenth : {2, 4, 5, 6, 8}) {
    SCOPED_TRACE("killed after " + std::to_string(tenth) + " tenths of a run");
    kill_then_next(whole * tenth / 10);
  }
  // However loaded the machine, at least some kills land while files are
  // being replaced.
  for (int round = 0; round < 10 && mid_write < 2; ++round) {
    SCOPED_TRACE("killed once it began replacing files");
    kill_then_next(std::nullopt);
  }
  std::cout << "kills that landed while files were being replaced: " << mid_write << " of " << kills
            << "\n";
  ASSERT_GT(mid_write, 0) << "no kill landed while the program was writing";

  // Killed while writing again, then a model edited by hand: refused.
  bool edited = false;
  for (int attempt = 0; attempt < 10 && !edited; ++attempt) {
    ASSERT_TRUE(start_and_kill((version + 1) % 3, std::nullopt));
    if (!fs::exists(out / ".quillmere-manifest.json.pending")) {
      ASSERT_EQ(run(version, "out").exit_code, 0);
      continue;
    }
    put_file(out / "many/models/thing7.py", "# mine\n");
    const BinaryRun next = run((version + 2) % 3, "out");
    EXPECT_EQ(next.exit_code, 1);
    EXPECT_EQ(next.err,
              "error: refusing to overwrite hand-edited files (use --force):\n"
              "  ! many/models/thing7.py\n");
    EXPECT_EQ(file_text(out / "many/models/thing7.py"), "# mine\n");
    edited = true;
  }
  EXPECT_TRUE(edited) << "no kill landed while the program was writing";
}

}  // namespace
}  // namespace quillmere::writer_test
