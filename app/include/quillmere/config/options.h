#pragma once
// The option records each target's emitter receives.  The run builds them,
// from the configuration for `generate` and with fixed values for the
// single-target subcommands; the emitters only read them.
#include <string>
#include <vector>

#include "quillmere/core/naming.h"

namespace quillmere {

struct PythonOptions {
  std::vector<OperationNameRule> rules;  // every configured rule, in order
  std::string package_name;
  bool emit_pyproject = true;
  bool emit_self_tests = true;
  MethodNaming method_naming = MethodNaming::SnakeCase;
  friend bool operator==(const PythonOptions&, const PythonOptions&) = default;
};

struct TypeScriptOptions {
  std::vector<OperationNameRule> rules;
  std::string package_name;
  bool emit_package_json = true;
  bool emit_tsconfig = true;
  bool emit_self_tests = true;
  bool emit_zod = false;
  MethodNaming method_naming = MethodNaming::CamelCase;
  friend bool operator==(const TypeScriptOptions&, const TypeScriptOptions&) = default;
};

}  // namespace quillmere
