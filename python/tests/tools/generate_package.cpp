// Test tool: generates the Python package of a spec, with its self-tests,
// into a directory, for the tests that run generated code under real Python.
//   generate_package <spec> <output-dir> <package-name>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "quillmere/core/load.h"
#include "quillmere/core/yaml.h"
#include "quillmere/python/emit.h"

int main(int argc, char** argv) {
  using namespace quillmere;
  if (argc != 4) {
    std::cerr << "usage: generate_package <spec> <output-dir> <package-name>\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto document = parse_document(text.str());
  if (!document) {
    std::cerr << argv[1] << ": " << document.error() << "\n";
    return 1;
  }
  auto loaded = load_named_model(std::move(document).value(), {});
  if (!loaded) {
    std::cerr << loaded.error().display() << "\n";
    return 1;
  }
  PythonOptions options;
  options.package_name = argv[3];
  auto files = emit_python(loaded->model, options);
  if (!files) {
    std::cerr << files.error().display() << "\n";
    return 1;
  }
  const std::filesystem::path out = argv[2];
  for (const GeneratedFile& f : *files) {
    const std::filesystem::path path = out / f.path;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << f.contents;
  }
  return 0;
}
