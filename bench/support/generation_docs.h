/*
 * Each document is located through an environment variable, and present must pass before the first
 * read. read then reads the file, and for GitHub's description rewrites it in three steps: it
 * copies the components' parameters and headers into a small root view, make_loadable walks the
 * whole tree inlining references against that view and typing enums, and add_missing_success adds
 * an empty 204 where no 2xx code exists.
 */
#pragma once
// What the generation benchmarks share: the documents they read (GitHub's
// description altered in memory so that it loads, and the largest loaded
// corpus documents), CPU time and peak memory, and the `check` benchmark
// each emitter's figures are compared with.  Included by one benchmark
// executable each.
#include <sys/resource.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "lib/spec_loading.h"
#include "quillmere/core/load.h"

namespace {

using quillmere::DocumentValue;

// This thread's CPU time: steadier than the wall clock on a shared machine.
double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  // Seconds and nanoseconds are joined into one figure: 2 s and 500000000 ns give 2.5.
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double peak_rss_mb() {
  rusage usage{};
  // This is the peak of the whole process so far, not of one benchmark: 524288 KiB reports 512.
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// ------------------------------------------------ making GitHub's description load

const DocumentValue* component(const DocumentValue& root, std::string_view ref) {
  constexpr std::string_view kParameters = "#/components/parameters/";
  constexpr std::string_view kHeaders = "#/components/headers/";
  std::string_view kind;
  // Only parameter and header references are resolved; any other reference, such as one to a
  // schema, gives nullptr and stays a `$ref`.
  if (ref.starts_with(kParameters)) {
    kind = "parameters";
    ref.remove_prefix(kParameters.size());
  } else if (ref.starts_with(kHeaders)) {
    kind = "headers";
    ref.remove_prefix(kHeaders.size());
  } else {
    return nullptr;
  }
  const DocumentValue* components = root.get("components");
  const DocumentValue* group = components ? components->get(kind) : nullptr;
  // The text after the prefix is the key as it stands: "#/components/parameters/owner" looks up
  // "owner". A missing components or group gives nullptr.
  return group ? group->get(ref) : nullptr;
}

void make_loadable(DocumentValue& node, const DocumentValue& root) {
  if (auto* seq = node.as_sequence()) {
    for (DocumentValue& item : *seq) make_loadable(item, root);
    return;
  }
  auto* map = node.as_mapping();
  if (!map) return;
  if (const DocumentValue* ref = node.get("$ref"); ref && ref->as_string()) {
    if (const DocumentValue* target = component(root, *ref->as_string())) {
      // The node becomes a copy of the target and is walked again, so references inside the
      // inlined target are resolved as well.
      node = *target;
      make_loadable(node, root);
      return;
    }
  }
  if (const DocumentValue* values = node.get("enum"); values && !node.get("type")) {
    // The type string is set only when enum is a sequence whose every value is a string or null;
    // an empty sequence counts, and a non-sequence enum is left alone.
    bool strings = values->as_sequence() != nullptr;
    if (strings)
      for (const DocumentValue& v : *values->as_sequence())
        strings = strings && (v.as_string() || v.is_null());
    if (strings) node.set("type", DocumentValue("string"));
  }
  // Children are walked after this node's own rewrite, so a newly set type is also visited.
  for (auto& [key, value] : *node.as_mapping()) make_loadable(value, root);
}

void add_missing_success(DocumentValue& root) {
  DocumentValue* paths = root.get("paths");
  if (!paths || !paths->as_mapping()) return;
  for (auto& [path, item] : *paths->as_mapping()) {
    if (!item.as_mapping()) continue;
    for (auto& [method, op] : *item.as_mapping()) {
      DocumentValue* responses = op.get("responses");
      if (!responses || !responses->as_mapping()) continue;
      bool success = false;
      for (const auto& [code, response] : *responses->as_mapping()) {
        const std::string* text = code.as_string();
        // Codes are checked as strings by their first character, so "201" and "2XX" count, while a
        // non-string key does not.
        success = success || (text && text->starts_with("2"));
      }
      if (!success)
        responses->set("204", DocumentValue(DocumentValue::Mapping{
                                  {DocumentValue("description"), DocumentValue("none")}}));
    }
  }
}

// ------------------------------------------------ the benchmarks

struct Document {
  std::string path;
  // Only GitHub's description sets this; corpus documents are read as they are.
  bool alter = false;
};

Document github() {
  const char* path = std::getenv("QUILLMERE_BENCH_GITHUB");
  // An unset variable leaves the path empty, which present then rejects.
  return {path ? path : "", true};
}

Document corpus(std::string_view name) {
  const char* dir = std::getenv("QUILLMERE_BENCH_CORPUS");
  return {dir ? (std::filesystem::path(dir) / name).string() : std::string(), false};
}

quillmere::Result<DocumentValue> read(const Document& doc) {
  auto value = quillmere::read_spec_file(doc.path);
  if (value && doc.alter) {
    // References are inlined from a copy of the parameters and headers, so
    // the walk never reads a node it has already changed.
    DocumentValue::Mapping copied;
    if (const DocumentValue* c = value->get("components")) {
      for (const char* kind : {"parameters", "headers"})
        if (const DocumentValue* group = c->get(kind)) copied.emplace_back(kind, *group);
    }
    const DocumentValue root_view(DocumentValue::Mapping{
        {DocumentValue("components"), DocumentValue(std::move(copied))}});
    // Lookups go to root_view, not to the document being changed; a failed read skips all of this
    // and is returned as is.
    make_loadable(*value, root_view);
    add_missing_success(*value);
  }
  return value;
}

bool present(benchmark::State& state, const Document& doc) {
  // A directory or a missing file is rejected as well as an empty path.
  if (doc.path.empty() || !std::filesystem::is_regular_file(doc.path)) {
    state.SkipWithError("document not found (QUILLMERE_BENCH_GITHUB / QUILLMERE_BENCH_CORPUS); skipped");
    return false;
  }
  return true;
}

void bench_check(benchmark::State& state, Document doc) {
  if (!present(state, doc)) return;
  std::size_t operations = 0;
  std::size_t schemas = 0;
  for (auto _ : state) {
    auto document = read(doc);
    if (!document) return state.SkipWithError(document.error().display().c_str());
    auto loaded = quillmere::load_model(std::move(*document));
    if (!loaded) return state.SkipWithError(loaded.error().display().c_str());
    // The counts come from the last iteration; every iteration loads the same document.
    operations = loaded->model.operations.size();
    schemas = loaded->model.schemas.size();
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["operations"] = static_cast<double>(operations);
  state.counters["schemas"] = static_cast<double>(schemas);
  // peak_rss_mb is read once, after all iterations.
  state.counters["peak_rss_mb"] = peak_rss_mb();
}

}  // namespace
