#pragma once
// Operation-name rules as model loading applies them: the rule-derived id
// of an operation and the renaming of the schemas lifted from operations.
#include <optional>
#include <string>
#include <vector>

#include "quillmere/core/error.h"
#include "quillmere/core/model.h"
#include "quillmere/core/naming.h"

namespace quillmere {

// The operation's id after the rules that apply to `language`, or, with no
// language, after the rules that name no language.
[[nodiscard]] Result<std::string> apply_operation_name_rules(
    const Operation& op, const std::vector<OperationNameRule>& rules,
    std::optional<Language> language);

// Renames schemas lifted from operations after the operations' rule-derived
// names (language-independent rules only).  On error the model is unchanged.
[[nodiscard]] Status rename_synthesized_schemas(ApiModel& model,
                                                const std::vector<OperationNameRule>& rules);

}  // namespace quillmere
