#pragma once
// Validation of the configured operation-name rules and the assembly of
// each target's option record.
#include <string>
#include <vector>

#include "config/records.h"
#include "quillmere/config/options.h"
#include "quillmere/core/error.h"
#include "quillmere/core/naming.h"

namespace quillmere {

// One rule entry checked and turned into a rule; the pattern of a regex
// rule is kept as text and compiled only where the rule is applied.
[[nodiscard]] Result<OperationNameRule> compile_operation_name_rule(const RuleConfig& rule);
// Every entry in configuration order; the first failing entry is the error.
[[nodiscard]] Result<std::vector<OperationNameRule>> compile_operation_name_rules(const Config& config);

// The option records of the two targets; the section must be present.
[[nodiscard]] Result<PythonOptions> python_target_options(const Config& config);
[[nodiscard]] Result<TypeScriptOptions> typescript_target_options(const Config& config);

}  // namespace quillmere
