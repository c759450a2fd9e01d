#pragma once
// Operation naming: operation-name rules, method-name casing and unique
// names.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quillmere/core/error.h"

namespace quillmere {

struct Operation;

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

// The method name of an operation for a target: rules, then casing.
[[nodiscard]] Result<std::string> operation_name(const Operation& op,
                                                 const std::vector<OperationNameRule>& rules,
                                                 Language language, MethodNaming naming);

// The name itself when not taken, else name2, name3, ...
std::string unique_name(std::string name, const std::set<std::string, std::less<>>& taken);

}  // namespace quillmere
