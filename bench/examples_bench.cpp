// Example values for every schema of a document, as the emitters' generated
// tests ask for them.  Over a long chain, each schema ten nested arrays
// around a `$ref` to the next (one example at a time, and with one builder
// for the document); and over a doubling chain, each schema an object that
// requires the next one twice, whose first examples each spend their whole
// budget (one builder, bounded by the document's total).  The argument is
// the length of the chain.  The documents are built here; no file is read.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>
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

std::string doubling_chain_document(int length) {
  std::string text =
      R"({"openapi":"3.0.3","info":{"title":"doubling","version":"1"},"paths":{},)"
      R"("components":{"schemas":{)";
  for (int i = 0; i < length; ++i) {
    if (i > 0) text += ',';
    const std::string next = i + 1 < length
                                 ? fmt::format(R"({{"$ref":"#/components/schemas/S{}"}})", i + 1)
                                 : std::string(R"({"type":"boolean"})");
    text += fmt::format(
        R"("S{}":{{"type":"object","required":["a","b"],"properties":{{"a":{},"b":{}}}}})", i, next,
        next);
  }
  text += "}}}";
  return text;
}

// The model of a document text, or an error reported on `state`.
std::optional<ApiModel> model_of(benchmark::State& state, const std::string& text) {
  auto document = parse_document(text);
  if (!document.has_value()) {
    state.SkipWithError(document.error().c_str());
    return std::nullopt;
  }
  auto loaded = load_model(std::move(*document));
  if (!loaded.has_value()) {
    state.SkipWithError(loaded.error().display().c_str());
    return std::nullopt;
  }
  return std::move(loaded->model);
}

void examples_over_chain(benchmark::State& state) {
  const auto model = model_of(state, chain_document(static_cast<int>(state.range(0))));
  if (!model) return;
  for (auto _ : state) {
    for (const auto& [name, schema] : model->schemas) {
      JsonValue example = example_for(TypeRef::named(name), *model);
      benchmark::DoNotOptimize(example);
    }
  }
  state.counters["schemas"] = static_cast<double>(model->schemas.size());
}

void builder_examples(benchmark::State& state, const ApiModel& model) {
  std::size_t spent = 0;
  for (auto _ : state) {
    ExampleBuilder examples(model);
    for (const auto& [name, schema] : model.schemas) {
      const JsonValue& example = examples.example_for(TypeRef::named(name));
      benchmark::DoNotOptimize(&example);
    }
    spent = examples.spent();
  }
  state.counters["schemas"] = static_cast<double>(model.schemas.size());
  state.counters["budget_spent"] = static_cast<double>(spent);
}

void builder_examples_over_chain(benchmark::State& state) {
  if (const auto model = model_of(state, chain_document(static_cast<int>(state.range(0)))))
    builder_examples(state, *model);
}

void builder_examples_over_doubling_chain(benchmark::State& state) {
  if (const auto model = model_of(state, doubling_chain_document(static_cast<int>(state.range(0)))))
    builder_examples(state, *model);
}

}  // namespace

BENCHMARK(examples_over_chain)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(builder_examples_over_chain)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(builder_examples_over_doubling_chain)->Arg(40)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
