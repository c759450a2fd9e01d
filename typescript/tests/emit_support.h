#pragma once
// Shared by the TypeScript emitter's tests: a spec text turned into the
// model generation sees, generated files as a golden tree, fixture paths.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "quillmere/config/options.h"
#include "quillmere/core/generated_file.h"
#include "quillmere/core/load.h"
#include "quillmere/core/yaml.h"
#include "quillmere/testing/golden.h"

namespace quillmere::ts_test {

inline std::filesystem::path data_dir() { return QUILLMERE_TEST_DATA; }

// The model of a spec text, lifted schemas renamed as for generation.  A
// spec that does not load fails the test and gives an empty model.
inline ApiModel load_spec(std::string_view yaml) {
  auto document = parse_document(yaml);
  if (!document) {
    ADD_FAILURE() << "spec does not parse: " << document.error();
    return {};
  }
  auto loaded = load_named_model(std::move(document).value(), {});
  if (!loaded) {
    ADD_FAILURE() << "spec does not load: " << loaded.error().display();
    return {};
  }
  return std::move(loaded).value().model;
}

inline ApiModel load_spec_file(const std::filesystem::path& path) {
  return load_spec(testing::read_text_file(path));
}

inline std::vector<testing::TreeFile> as_tree(const std::vector<GeneratedFile>& files) {
  std::vector<testing::TreeFile> tree;
  tree.reserve(files.size());
  for (const GeneratedFile& f : files) tree.emplace_back(f.path, f.contents);
  return tree;
}

inline std::vector<std::string> paths_of(const std::vector<GeneratedFile>& files) {
  std::vector<std::string> paths;
  for (const GeneratedFile& f : files) paths.push_back(f.path);
  return paths;
}

// A fresh directory under the system's temporary directory, removed with
// everything in it when the test is done.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = std::filesystem::canonical(pattern);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline TypeScriptOptions options(bool zod = false, bool self_tests = false) {
  TypeScriptOptions o;
  o.package_name = "petshop-client";
  o.emit_zod = zod;
  o.emit_self_tests = self_tests;
  return o;
}

}  // namespace quillmere::ts_test
