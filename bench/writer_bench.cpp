// The output writer on a package-sized tree: about 2,000 generated files of a
// few KB spread over a few dozen directories, written through write_outputs
// into a fresh directory, then written again unchanged.  Two references put
// the numbers in context:
//   - hash_reference: what an unchanged rerun cannot avoid, hashing every
//     generated text and reading and hashing every file on disk;
//   - replace_loop/*: the bare system calls of replacing each file through a
//     temporary sibling, with and without a flush of the file and of its
//     directory per file, which shows what per-file flushing costs.
// The trees go below QUILLMERE_BENCH_DIR when it is set, else below the
// system's temporary directory; the flush costs are those of that file
// system.  All times are wall-clock times.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "platform/files.h"
#include "quillmere/core/sha256.h"
#include "writer/writer.h"

namespace {

namespace fs = std::filesystem;
using namespace quillmere;

constexpr int kDirectories = 40;
constexpr int kFiles = 2000;

// Python-like text of 1 to about 8 KB, different for every file.
std::string file_text(int index) {
  std::uint32_t state = 2654435761u * static_cast<std::uint32_t>(index + 1);
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  const std::size_t target = 1024 + next() % 7168;
  std::string text = fmt::format("from __future__ import annotations\n\n\nclass Model{}(BaseModel):\n", index);
  while (text.size() < target) {
    text += fmt::format("    field_{}: list[str] | None = Field(default=None, alias=\"field{}\")\n",
                        next() % 1000, next() % 100000);
  }
  return text;
}

const std::vector<GeneratedFile>& package() {
  static const std::vector<GeneratedFile> files = [] {
    std::vector<GeneratedFile> out;
    out.reserve(kFiles);
    for (int i = 0; i < kFiles; ++i) {
      const int group = i % kDirectories;
      const std::string dir = group < 20 ? fmt::format("client/models/group_{:02}", group)
                                         : fmt::format("client/api/area_{:02}/ops", group);
      out.push_back({fmt::format("{}/module_{:04}.py", dir, i), file_text(i)});
    }
    return out;
  }();
  return files;
}

fs::path bench_root() {
  const char* base = std::getenv("QUILLMERE_BENCH_DIR");
  const fs::path parent = base != nullptr && *base != '\0' ? fs::path(base) : fs::temp_directory_path();
  return parent / fmt::format("quillmere-writer-bench-{}", ::getpid());
}

std::size_t total_bytes() {
  std::size_t bytes = 0;
  for (const GeneratedFile& f : package()) bytes += f.contents.size();
  return bytes;
}

// Flushes what earlier iterations left dirty (the removal of their trees
// above all), so that a timed write pays only for its own flushes.
void settle(const fs::path& dir) {
  const files::UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
#ifdef __linux__
  if (fd.valid()) (void)::syncfs(fd.get());
#else
  (void)fd;
  ::sync();
#endif
}

Result<Outcome> write_package(const fs::path& out) {
  return write_outputs(out, package(), ManifestSource{std::string(64, '1'), std::string(64, '2')},
                       Timestamp{1738310709, 0}, false, false, std::nullopt, Language::Python);
}

void set_counters(benchmark::State& state) {
  state.counters["files"] = kFiles;
  state.counters["MB"] = static_cast<double>(total_bytes()) / 1e6;
}

void first_write(benchmark::State& state) {
  const fs::path root = bench_root();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path out = root / fmt::format("first-{}", round++);
    fs::create_directories(root);
    settle(root);
    state.ResumeTiming();
    auto outcome = write_package(out);
    if (!outcome || outcome->written.size() != package().size()) {
      state.SkipWithError(outcome ? "not every file was written" : outcome.error().display().c_str());
      break;
    }
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
  }
  fs::remove_all(root);
  set_counters(state);
}

void unchanged_rerun(benchmark::State& state) {
  const fs::path out = bench_root() / "rerun";
  if (auto first = write_package(out); !first) {
    state.SkipWithError(first.error().display().c_str());
    return;
  }
  settle(out);
  for (auto _ : state) {
    auto outcome = write_package(out);
    if (!outcome || outcome->unchanged.size() != package().size()) {
      state.SkipWithError(outcome ? "a file was not unchanged" : outcome.error().display().c_str());
      break;
    }
  }
  fs::remove_all(out.parent_path());
  set_counters(state);
}

void hash_reference(benchmark::State& state) {
  const fs::path out = bench_root() / "hash";
  if (auto first = write_package(out); !first) {
    state.SkipWithError(first.error().display().c_str());
    return;
  }
  for (auto _ : state) {
    for (const GeneratedFile& f : package()) {
      benchmark::DoNotOptimize(sha256_hex(f.contents));
      auto bytes = files::read_file(out / f.path);
      if (!bytes) {
        state.SkipWithError("a written file cannot be read");
        break;
      }
      benchmark::DoNotOptimize(sha256_hex(*bytes));
    }
  }
  fs::remove_all(out.parent_path());
  set_counters(state);
}

// Each file through "name.tmp" and a rename, directories made beforehand;
// with `flush`, the temporary file is flushed before the rename and the
// directory after it, one file at a time.
void replace_loop(benchmark::State& state, bool flush) {
  const fs::path root = bench_root();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path out = root / fmt::format("raw-{}", round++);
    for (const GeneratedFile& f : package()) fs::create_directories((out / f.path).parent_path());
    settle(root);
    state.ResumeTiming();
    for (const GeneratedFile& f : package()) {
      const fs::path target = out / f.path;
      const files::UniqueFd dir(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      const std::string name = target.filename().string();
      const std::string temp = name + ".tmp";
      files::UniqueFd fd(::openat(dir.get(), temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
      bool ok = fd.valid() && files::write_all(fd.get(), f.contents).has_value();
      if (flush) ok = ok && ::fsync(fd.get()) == 0;
      ok = ok && ::close(fd.release()) == 0 && ::renameat(dir.get(), temp.c_str(), dir.get(), name.c_str()) == 0;
      if (flush) ok = ok && ::fsync(dir.get()) == 0;
      if (!ok) {
        state.SkipWithError("a raw replacement failed");
        break;
      }
    }
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
  }
  fs::remove_all(root);
  set_counters(state);
}

BENCHMARK(first_write)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(unchanged_rerun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(hash_reference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(replace_loop, no_flush, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(replace_loop, flush_each, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
