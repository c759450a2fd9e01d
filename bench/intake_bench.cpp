// Spec intake speed: a large description read, parsed and loaded into the
// model (version check, upconversion, canonical JSON and SHA-256, lowering),
// then the parse and the upconversion with hashing on their own.
//
//   QUILLMERE_BENCH_SPEC=path/to/api.github.com.json       (JSON input)
//   QUILLMERE_BENCH_YAML_SPEC=path/to/api.github.com.yaml  (YAML input)
//
// A benchmark whose variable is unset is skipped.  A description that
// loading refuses (an invalid-spec error) is timed up to the refusal all the
// same and reported with `loaded` 0.  The YAML form can be made
// from the JSON with PyYAML, quoting every string that the YAML 1.2 core
// schema would read as another kind (YAML 1.1 dumpers leave "0123" plain).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "canonical/canonical.h"
#include "lib/spec_loading.h"
#include "quillmere/core/load.h"
#include "quillmere/core/yaml.h"
#include "upconvert/upconvert.h"

namespace {

using namespace quillmere;

const char* spec_path(const char* variable, benchmark::State& state) {
  const char* path = std::getenv(variable);
  if (path == nullptr || *path == '\0') {
    state.SkipWithError((std::string(variable) + " is not set; skipped").c_str());
  }
  return path;
}

std::string slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The whole road of model loading: file to model and spec_sha256.
void intake(benchmark::State& state, const char* variable) {
  const char* path = spec_path(variable, state);
  if (path == nullptr) return;
  bool loaded_ok = false;
  for (auto _ : state) {
    auto document = read_spec_file(path);
    if (!document.has_value()) {
      state.SkipWithError(document.error().display().c_str());
      return;
    }
    auto loaded = load_model(std::move(document).value());
    loaded_ok = loaded.has_value();
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["loaded"] = loaded_ok ? 1 : 0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(slurp(path).size()));
}

void BM_IntakeJson(benchmark::State& state) { intake(state, "QUILLMERE_BENCH_SPEC"); }
void BM_IntakeYaml(benchmark::State& state) { intake(state, "QUILLMERE_BENCH_YAML_SPEC"); }

// The stages one by one, to show where the time goes.
void BM_ParseJson(benchmark::State& state) {
  const char* path = spec_path("QUILLMERE_BENCH_SPEC", state);
  if (path == nullptr) return;
  const std::string text = slurp(path);
  for (auto _ : state) {
    auto document = parse_document(text);
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_UpconvertAndHash(benchmark::State& state) {
  const char* path = spec_path("QUILLMERE_BENCH_SPEC", state);
  if (path == nullptr) return;
  auto document = parse_document(slurp(path));
  if (!document.has_value()) {
    state.SkipWithError(document.error().c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    DocumentValue copy = *document;
    state.ResumeTiming();
    DocumentValue up = upconvert(std::move(copy), OpenApiVersion::V3_0);
    auto digest = source_hash(up);
    benchmark::DoNotOptimize(digest);
    state.PauseTiming();
    up = DocumentValue();
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_IntakeJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntakeYaml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpconvertAndHash)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
