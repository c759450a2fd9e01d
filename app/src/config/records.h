#pragma once
// The configuration as read from its host file: defaults filled in, unknown
// keys dropped.  Field order is declaration order (the configuration hash
// writes fields in this order).
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quillmere/core/naming.h"

namespace quillmere {

struct InputFile {
  std::string path;
  friend bool operator==(const InputFile&, const InputFile&) = default;
};

struct InputCommand {
  std::vector<std::string> command;          // program, then arguments
  std::optional<std::string> cwd;
  std::map<std::string, std::string> env;    // ascending byte order of names
  friend bool operator==(const InputCommand&, const InputCommand&) = default;
};

// `type` = "file" or "command".
using InputTable = std::variant<InputFile, InputCommand>;

// A path string, or a table.
struct Input {
  std::variant<std::string, InputTable> v;
  friend bool operator==(const Input&, const Input&) = default;
};

struct RuleConfig {
  std::string type;
  std::optional<std::string> match;
  std::optional<std::string> replace;
  std::vector<std::string> languages;
  friend bool operator==(const RuleConfig&, const RuleConfig&) = default;
};

struct OperationNamesConfig {
  std::vector<RuleConfig> rules;
  friend bool operator==(const OperationNamesConfig&, const OperationNamesConfig&) = default;
};

struct PythonConfig {
  std::string output;
  std::string package_name;
  MethodNaming method_naming = MethodNaming::SnakeCase;
  bool emit_pyproject = true;
  bool emit_self_tests = true;
  std::optional<std::vector<std::string>> post_emit_hook;
  friend bool operator==(const PythonConfig&, const PythonConfig&) = default;
};

struct TypeScriptConfig {
  std::string output;
  std::string package_name;
  MethodNaming method_naming = MethodNaming::CamelCase;
  bool emit_package_json = true;
  bool emit_tsconfig = true;
  bool emit_self_tests = true;
  bool emit_zod = false;
  std::optional<std::vector<std::string>> post_emit_hook;
  friend bool operator==(const TypeScriptConfig&, const TypeScriptConfig&) = default;
};

struct Config {
  Input input;
  OperationNamesConfig operation_names;
  std::optional<PythonConfig> python;
  std::optional<TypeScriptConfig> typescript;
  friend bool operator==(const Config&, const Config&) = default;
};

// Host records: where a Config sits inside pyproject.toml and package.json.
struct ToolTable {
  std::optional<Config> quillmere;
};
struct Pyproject {
  std::optional<ToolTable> tool;
};
struct PackageJson {
  std::optional<Config> quillmere;
};

struct LoadedConfig {
  Config config;
  std::filesystem::path config_dir;
};

}  // namespace quillmere
