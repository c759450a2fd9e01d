#include "quillmere/core/naming.h"
#include "ir/operation/name_rules.h"

#include <re2/re2.h>

#include <algorithm>
#include <cstddef>
#include <map>

#include <fmt/format.h>

#include "quillmere/core/case.h"
#include "quillmere/core/python_syntax.h"
#include "quillmere/core/typescript_syntax.h"
#include "text/unicode.h"
#include "quillmere/core/utf8.h"

namespace quillmere {
namespace {

bool applies(const OperationNameRule& rule, std::optional<Language> language) {
  if (rule.languages.empty()) return true;
  if (!language) return false;
  return std::find(rule.languages.begin(), rule.languages.end(), *language) != rule.languages.end();
}

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Byte length of the code point starting at `at` (1 past the end of text).
std::size_t code_point_length(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 1;
  std::size_t i = at;
  utf8::next(text, i);
  return i - at;
}

// Expands one match into `out`: "$$" is a dollar sign; "$" followed by a
// braced reference or by the longest run of ASCII letters, digits and "_"
// is that capture group (a reference of digits only is a group number, any
// other a group name); a group that is missing or did not take part gives
// nothing; a "$" with no valid reference stays a literal "$".
void expand(std::string& out, std::string_view replacement, const std::vector<std::string_view>& groups,
            const std::map<std::string, int>& names) {
  auto group_text = [&](std::string_view ref) -> std::string_view {
    const bool number = !ref.empty() && std::all_of(ref.begin(), ref.end(),
                                                    [](char c) { return c >= '0' && c <= '9'; });
    std::size_t index = groups.size();
    if (number) {
      // Any number past the last group names nothing; avoid overflow.
      const std::size_t digits = ref.size();
      if (digits <= 9) {
        std::size_t n = 0;
        for (char c : ref) n = n * 10 + static_cast<std::size_t>(c - '0');
        index = n;
      }
    } else {
      auto it = names.find(std::string(ref));
      if (it != names.end()) index = static_cast<std::size_t>(it->second);
    }
    if (index >= groups.size()) return {};
    return groups[index];
  };

  std::size_t i = 0;
  while (i < replacement.size()) {
    const std::size_t dollar = replacement.find('$', i);
    if (dollar == std::string_view::npos) {
      out.append(replacement.substr(i));
      return;
    }
    out.append(replacement.substr(i, dollar - i));
    i = dollar + 1;
    if (i < replacement.size() && replacement[i] == '$') {
      out += '$';
      ++i;
      continue;
    }
    if (i < replacement.size() && replacement[i] == '{') {
      const std::size_t close = replacement.find('}', i + 1);
      if (close == std::string_view::npos) {
        out += '$';
        continue;
      }
      out.append(group_text(replacement.substr(i + 1, close - i - 1)));
      i = close + 1;
      continue;
    }
    std::size_t end = i;
    while (end < replacement.size() && (is_ascii_alnum(replacement[end]) || replacement[end] == '_'))
      ++end;
    if (end == i) {
      out += '$';
      continue;
    }
    out.append(group_text(replacement.substr(i, end - i)));
    i = end;
  }
}

Result<std::string> apply_regex(const OperationNameRule::Regex& rule, std::string_view name) {
  // Quiet: a bad pattern is reported through the returned error, never logged.
  const RE2 re(rule.pattern, RE2::Quiet);
  if (!re.ok()) {
    return unexpected(CoreError::invalid_config(
        fmt::format("invalid operation-name regex {}: {}", debug_string(rule.pattern), re.error())));
  }

  // A replacement without "$" needs only the whole match.
  const bool literal = rule.replacement.find('$') == std::string::npos;
  const int group_count = literal ? 1 : re.NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> pieces(static_cast<std::size_t>(group_count));
  std::vector<std::string_view> groups(static_cast<std::size_t>(group_count));
  const std::map<std::string, int> no_names;
  const std::map<std::string, int>& names = literal ? no_names : re.NamedCapturingGroups();

  const re2::StringPiece text(name.data(), name.size());
  std::string out;
  std::size_t copied = 0;  // bytes of `name` already copied to `out`
  std::size_t pos = 0;     // where the next search starts
  std::size_t last_end = std::string_view::npos;
  while (pos <= name.size()) {
    if (!re.Match(text, pos, name.size(), RE2::UNANCHORED, pieces.data(), group_count)) break;
    const std::size_t start = static_cast<std::size_t>(pieces[0].data() - name.data());
    const std::size_t end = start + pieces[0].size();
    if (start == end && start == last_end) {
      // An empty match right after the previous match is not a new match.
      pos = start + code_point_length(name, start);
      continue;
    }
    out.append(name.substr(copied, start - copied));
    if (literal) {
      out.append(rule.replacement);
    } else {
      for (std::size_t g = 0; g < pieces.size(); ++g)
        groups[g] = pieces[g].data() == nullptr ? std::string_view()
                                                : std::string_view(pieces[g].data(), pieces[g].size());
      expand(out, rule.replacement, groups, names);
    }
    copied = end;
    last_end = end;
    // After an empty match step over one code point, or the search would
    // find the same empty match again.
    pos = start == end ? end + code_point_length(name, end) : end;
  }
  if (last_end == std::string_view::npos) return std::string(name);
  out.append(name.substr(copied));
  return out;
}

std::string strip_fastapi_suffix(const Operation& op, std::string name) {
  std::string suffix;
  suffix.reserve(op.path.size() + 8);
  std::size_t i = 0;
  while (i < op.path.size()) {
    const std::size_t at = i;
    const char32_t c = utf8::next(op.path, i);
    if (c < 0x80) {
      const char b = static_cast<char>(c);
      suffix += (b == '_' || is_ascii_alnum(b)) ? b : '_';
    } else if (!(c == utf8::kReplacement && i - at != 3) && is_alphanumeric(c)) {
      suffix.append(op.path, at, i - at);
    } else {
      suffix += '_';
    }
  }
  suffix += '_';
  suffix += http_method_key(op.method);
  if (name.size() > suffix.size() && std::string_view(name).ends_with(suffix))
    name.resize(name.size() - suffix.size());
  return name;
}

}  // namespace

Result<std::string> apply_operation_name_rules(const Operation& op,
                                               const std::vector<OperationNameRule>& rules,
                                               std::optional<Language> language) {
  std::string name = op.id;
  for (const OperationNameRule& rule : rules) {
    if (!applies(rule, language)) continue;
    if (const auto* regex = std::get_if<OperationNameRule::Regex>(&rule.kind)) {
      name = QM_TRY(apply_regex(*regex, name));
    } else {
      name = strip_fastapi_suffix(op, std::move(name));
    }
  }
  return name;
}

Result<std::string> operation_name(const Operation& op, const std::vector<OperationNameRule>& rules,
                                   Language language, MethodNaming naming) {
  std::string name = QM_TRY(apply_operation_name_rules(op, rules, language));
  switch (naming) {
    case MethodNaming::SnakeCase:
      return to_snake_case(name);
    case MethodNaming::CamelCase:
      return to_lower_camel_case(name);
    case MethodNaming::Preserve:
      break;
  }
  // An unchanged name is written into the generated code as a method name;
  // one that the language cannot parse would yield a broken package.
  const bool valid = language == Language::Python
                         ? python::is_identifier(name) && !python::is_keyword(name)
                         : typescript::is_identifier_name(name);
  if (!valid) {
    return unexpected(CoreError::invalid_config(fmt::format(
        "operation {}: method name {} is not a valid {} identifier (method_naming = \"preserve\")",
        debug_string(op.id), debug_string(name),
        language == Language::Python ? "Python" : "TypeScript")));
  }
  return name;
}

std::string unique_name(std::string name, const std::set<std::string, std::less<>>& taken) {
  if (!taken.contains(name)) return name;
  for (std::uint64_t n = 2;; ++n) {
    std::string candidate = name + std::to_string(n);
    if (!taken.contains(candidate)) return candidate;
  }
}

}  // namespace quillmere
