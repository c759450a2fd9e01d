#pragma once
// Validation of the configured operation-name rules and the option records
// each target's emitter receives.
#include <string>
#include <vector>

#include "config/records.h"
#include "quillmere/core/error.h"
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

// One rule entry checked and turned into a rule; the pattern of a regex
// rule is kept as text and compiled only where the rule is applied.
[[nodiscard]] Result<OperationNameRule> compile_operation_name_rule(const RuleConfig& rule);
// Every entry in configuration order; the first failing entry is the error.
[[nodiscard]] Result<std::vector<OperationNameRule>> compile_operation_name_rules(const Config& config);

// The option records of the two targets; the section must be present.
[[nodiscard]] Result<PythonOptions> python_target_options(const Config& config);
[[nodiscard]] Result<TypeScriptOptions> typescript_target_options(const Config& config);

}  // namespace quillmere
