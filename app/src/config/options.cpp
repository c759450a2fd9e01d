/*
 * Turns the configured operation-name rule entries into OperationNameRule values and copies each
 * target section's settings into that target's option record. Both target builders compile every
 * rule first, so one bad rule fails either target.
 */
#include "config/options.h"

#include <cassert>

namespace quillmere {

Result<OperationNameRule> compile_operation_name_rule(const RuleConfig& rule) {
  OperationNameRule out;
  // Languages are checked before the type, so a rule wrong in both reports
  // its language.
  for (const std::string& name : rule.languages) {
    // The names are matched exactly, so "Python" is rejected.
    if (name == "python") {
      out.languages.push_back(Language::Python);
    } else if (name == "typescript") {
      out.languages.push_back(Language::Typescript);
    } else {
      return CoreError::invalid_config("unknown language: " + debug_string(name));
    }
  }
  if (rule.type == "regex") {
    // match is checked before replace, so an entry lacking both reports match. A present but empty
    // string passes.
    for (const auto& [field, value] : {std::pair{"match", &rule.match}, std::pair{"replace", &rule.replace}}) {
      if (!*value) {
        return CoreError::invalid_config("operation-name rule type " + debug_string(rule.type) +
                                         " needs a " + debug_string(field) + " field");
      }
    }
    out.kind = OperationNameRule::Regex{*rule.match, *rule.replace};
  } else if (rule.type == "strip_fastapi_suffix") {
    // Any match or replace given with this type is ignored.
    out.kind = OperationNameRule::StripFastapiSuffix{};
  } else {
    return CoreError::invalid_config("unknown operation-name rule type: " + debug_string(rule.type));
  }
  return out;
}

Result<std::vector<OperationNameRule>> compile_operation_name_rules(const Config& config) {
  std::vector<OperationNameRule> rules;
  // The rules keep configuration order.
  rules.reserve(config.operation_names.rules.size());
  for (const RuleConfig& rule : config.operation_names.rules) {
    rules.push_back(QM_TRY(compile_operation_name_rule(rule)));
  }
  return rules;
}

Result<PythonOptions> python_target_options(const Config& config) {
  // Callers must pass a config whose python section is present. The assert checks this only in
  // debug builds.
  assert(config.python.has_value());
  PythonOptions options;
  options.rules = QM_TRY(compile_operation_name_rules(config));
  const PythonConfig& section = *config.python;
  // Only these settings are carried over; output and post_emit_hook stay in the section.
  options.package_name = section.package_name;
  options.emit_pyproject = section.emit_pyproject;
  options.emit_self_tests = section.emit_self_tests;
  options.method_naming = section.method_naming;
  return options;
}

Result<TypeScriptOptions> typescript_target_options(const Config& config) {
  assert(config.typescript.has_value());
  TypeScriptOptions options;
  options.rules = QM_TRY(compile_operation_name_rules(config));
  const TypeScriptConfig& section = *config.typescript;
  options.package_name = section.package_name;
  options.emit_package_json = section.emit_package_json;
  options.emit_tsconfig = section.emit_tsconfig;
  options.emit_self_tests = section.emit_self_tests;
  options.emit_zod = section.emit_zod;
  options.method_naming = section.method_naming;
  return options;
}

}  // namespace quillmere
