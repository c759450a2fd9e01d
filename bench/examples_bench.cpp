// Example values for every schema of a document, as the emitters' generated
// tests ask for them, over a long chain: each schema is ten nested arrays
// around a `$ref` to the next.  The argument is the length of the chain.
// The document is built here; no file is read.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "quillmere/core/examples.h"
#include "quillmere/core/load.h"
#include "quillmere/core/yaml.h"

namespace {

using namespace quillmere;

std::string chain_document(int length) {
  std::string text =
      R"({"openapi":"3.0.3","info":{"title":"chain","version":"1"},"paths":{},)"
      R"("components":{"schemas":{)";
  for (int i = 0; i < length; ++i) {
    if (i > 0) text += ',';
    std::string inner = i + 1 < length
                            ? fmt::format(R"({{"$ref":"#/components/schemas/S{}"}})", i + 1)
                            : std::string(R"({"type":"string"})");
    for (int level = 0; level < 10; ++level)
      inner = fmt::format(R"({{"type":"array","items":{}}})", inner);
    text += fmt::format(R"("S{}":{})", i, inner);
  }
  text += "}}}";
  return text;
}

void examples_over_chain(benchmark::State& state) {
  auto document = parse_document(chain_document(static_cast<int>(state.range(0))));
  if (!document.has_value()) {
    state.SkipWithError(document.error().c_str());
    return;
  }
  auto loaded = load_model(std::move(*document));
  if (!loaded.has_value()) {
    state.SkipWithError(loaded.error().display().c_str());
    return;
  }
  const ApiModel& model = loaded->model;
  for (auto _ : state) {
    for (const auto& [name, schema] : model.schemas) {
      JsonValue example = example_for(TypeRef::named(name), model);
      benchmark::DoNotOptimize(example);
    }
  }
  state.counters["schemas"] = static_cast<double>(model.schemas.size());
}

}  // namespace

BENCHMARK(examples_over_chain)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
