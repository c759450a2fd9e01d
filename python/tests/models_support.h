#pragma once
// Support for the model tests: a spec text to a model, and generated files
// run under the real Python environment (QUILLMERE_PYTHON, set by
// scripts/test.sh to the venv with the pinned Pydantic).
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/core/generated_file.h"
#include "quillmere/core/load.h"
#include "quillmere/core/yaml.h"
#include "quillmere/testing/golden.h"

namespace quillmere::python::test {

inline ApiModel load_spec(std::string_view text) {
  auto doc = parse_document(text);
  EXPECT_TRUE(doc.has_value()) << (doc.has_value() ? "" : doc.error());
  if (!doc) return {};
  auto loaded = load_named_model(std::move(doc).value(), {});
  EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : loaded.error().display());
  if (!loaded) return {};
  return std::move(loaded).value().model;
}

inline ApiModel load_spec_file(const std::filesystem::path& path) {
  return load_spec(testing::read_text_file(path));
}

// The python to run generated code with; an empty path skips the test,
// except in CI, where the environment must be there.
inline std::string python_or_skip() {
  const char* py = std::getenv("QUILLMERE_PYTHON");
  if (py && *py) return py;
  const char* ci = std::getenv("CI");
  if (ci && std::string_view(ci) == "true") {
    ADD_FAILURE() << "QUILLMERE_PYTHON is not set (scripts/test.sh sets it)";
  }
  return "";
}

struct RunResult {
  int status = -1;
  std::string output;
};

// Writes `files` under a fresh directory, each path prefixed with `prefix`,
// plus `extra` files as given, then runs `python -c script` there.
inline RunResult run_python(const std::string& python, const std::vector<GeneratedFile>& files,
                            std::string_view prefix, const std::vector<GeneratedFile>& extra,
                            const std::string& script) {
  static int counter = 0;
  const auto dir = std::filesystem::temp_directory_path() /
                   ("quillmere-models-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  const auto write = [&](const std::string& rel, const std::string& text) {
    const auto path = dir / rel;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  };
  for (const auto& f : files) write(std::string(prefix) + f.path, f.contents);
  for (const auto& f : extra) write(f.path, f.contents);
  write("check_script.py", script);
  RunResult r;
  const std::string command = "cd '" + dir.string() + "' && '" + python + "' -W error::SyntaxWarning -W error::DeprecationWarning check_script.py 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (r.status == 0) std::filesystem::remove_all(dir);
  return r;
}

inline std::vector<testing::TreeFile> tree_of(const std::vector<GeneratedFile>& files) {
  std::vector<testing::TreeFile> tree;
  for (const auto& f : files) tree.emplace_back(f.path, f.contents);
  return tree;
}

}  // namespace quillmere::python::test
