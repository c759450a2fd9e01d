#pragma once
// Operation naming: operation-name rules, method-name casing, unique names,
// and the renaming of schemas lifted from operations.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quillmere/core/error.h"
#include "quillmere/core/model.h"

namespace quillmere {

enum class Language : std::uint8_t { Python, Typescript };
enum class MethodNaming : std::uint8_t { SnakeCase, CamelCase, Preserve };

struct OperationNameRule {
  struct Regex {
    std::string pattern;      // the rule's `match`, compiled where it is applied
    std::string replacement;  // the rule's `replace`
    friend bool operator==(const Regex&, const Regex&) = default;
  };
  struct StripFastapiSuffix {
    friend bool operator==(const StripFastapiSuffix&, const StripFastapiSuffix&) = default;
  };
  std::vector<Language> languages;  // empty: every target
  std::variant<Regex, StripFastapiSuffix> kind;
  friend bool operator==(const OperationNameRule&, const OperationNameRule&) = default;
};

// The operation's id after the rules that apply to `language`, or, with no
// language, after the rules that name no language.
[[nodiscard]] Result<std::string> apply_operation_name_rules(
    const Operation& op, const std::vector<OperationNameRule>& rules,
    std::optional<Language> language);

// The method name of an operation for a target: rules, then casing.
[[nodiscard]] Result<std::string> operation_name(const Operation& op,
                                                 const std::vector<OperationNameRule>& rules,
                                                 Language language, MethodNaming naming);

// The name itself when not taken, else name2, name3, ...
std::string unique_name(std::string name, const std::set<std::string, std::less<>>& taken);

// Renames schemas lifted from operations after the operations' rule-derived
// names (language-independent rules only).  On error the model is unchanged.
[[nodiscard]] Status rename_synthesized_schemas(ApiModel& model,
                                                const std::vector<OperationNameRule>& rules);

}  // namespace quillmere
