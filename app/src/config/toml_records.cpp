#include "config/toml_records.h"

#include <toml++/toml.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "config/input.h"
#include "config/messages.h"

namespace quillmere::config {
namespace {

struct TomlError {
  std::string message;
  toml::source_region where;
};
template <class T>
using TomlResult = Expected<T, TomlError>;
using TomlStatus = Expected<void, TomlError>;

Unexpected<TomlError> fail(const toml::node& at, std::string message) {
  return unexpected(TomlError{std::move(message), at.source()});
}

bool is_date_time(const toml::node& n) { return n.is_date() || n.is_time() || n.is_date_time(); }

std::string found(const toml::node& n) {
  switch (n.type()) {
    case toml::node_type::string: return found_string(n.as_string()->get());
    case toml::node_type::integer: return found_integer(std::to_string(n.as_integer()->get()));
    case toml::node_type::floating_point: return found_float(n.as_floating_point()->get());
    case toml::node_type::boolean: return found_bool(n.as_boolean()->get());
    case toml::node_type::array: return std::string(kFoundSequence);
    // A date-time is read as a table of its own.
    default: return std::string(kFoundMap);
  }
}

bool before(const toml::source_position& a, const toml::source_position& b) {
  return a.line != b.line ? a.line < b.line : a.column < b.column;
}

// The entries of a table in the order the file wrote their keys; the
// parser's own table is ordered by key text.
std::vector<std::pair<const toml::key*, const toml::node*>> in_file_order(const toml::table& t) {
  std::vector<std::pair<const toml::key*, const toml::node*>> out;
  out.reserve(t.size());
  for (const auto& [key, value] : t) out.emplace_back(&key, &value);
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return before(a.first->source().begin, b.first->source().begin);
  });
  return out;
}

using FieldReader = std::function<TomlStatus(std::size_t field, const toml::node& value)>;

// Reads a record by key from a table, or by position from an array, calling
// `read_field` for each present field.  Missing fields keep the values the
// caller set up (defaults, or nothing for optional fields).
TomlStatus read_record(const toml::node& node, const RecordSpec& spec, const FieldReader& read_field) {
  const std::size_t count = spec.fields.size();
  if (const toml::array* arr = node.as_array()) {
    for (std::size_t i = 0; i < count; ++i) {
      if (i < arr->size()) {
        QM_TRY_VOID(read_field(i, *arr->get(i)));
      } else if (spec.field(i).presence != Presence::Defaulted) {
        return fail(node, invalid_length(i, spec));
      }
    }
    return {};  // elements after the last field are ignored
  }
  if (!node.is_table() && !is_date_time(node)) {
    return fail(node, invalid_type(found(node), expected_struct(spec.name)));
  }
  std::vector<bool> seen(count, false);
  if (const toml::table* table = node.as_table()) {
    for (const auto& [key, value] : in_file_order(*table)) {
      std::size_t i = spec.find(key->str());
      if (i == count) continue;
      seen[i] = true;
      QM_TRY_VOID(read_field(i, *value));
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!seen[i] && spec.field(i).presence == Presence::Required) {
      return fail(node, missing_field(spec.field(i).name));
    }
  }
  return {};
}

TomlResult<std::string> read_string(const toml::node& n) {
  if (const auto* s = n.as_string()) return s->get();
  return fail(n, invalid_type(found(n), "a string"));
}

TomlResult<bool> read_bool(const toml::node& n) {
  if (const auto* b = n.as_boolean()) return b->get();
  return fail(n, invalid_type(found(n), "a boolean"));
}

TomlResult<std::vector<std::string>> read_string_list(const toml::node& n) {
  const toml::array* arr = n.as_array();
  if (!arr) return fail(n, invalid_type(found(n), "a sequence"));
  std::vector<std::string> out;
  out.reserve(arr->size());
  for (const toml::node& item : *arr) out.push_back(QM_TRY(read_string(item)));
  return out;
}

constexpr std::string_view kMethodNamings[] = {"snake_case", "camel_case", "preserve"};

TomlResult<MethodNaming> method_naming_named(const toml::node& at, std::string_view name) {
  for (std::size_t i = 0; i < std::size(kMethodNamings); ++i) {
    if (name == kMethodNamings[i]) return static_cast<MethodNaming>(i);
  }
  return fail(at, unknown_variant(name, {"snake_case", "camel_case", "preserve"}));
}

// A text names the casing; so does a table with one entry whose key is the
// name and whose value is empty.
TomlResult<MethodNaming> read_method_naming_toml(const toml::node& n) {
  if (const auto* s = n.as_string()) return method_naming_named(n, s->get());
  const toml::table* table = n.as_table();
  if (!table) return fail(n, "wanted string or table");
  if (table->empty()) return fail(n, "wanted exactly 1 element, found 0 elements");
  if (table->size() > 1) return fail(n, "wanted exactly 1 element, more than 1 element");
  // The iterator owns the pair it hands out, so it must outlive the use.
  const auto first = table->begin();
  const toml::key& key = first->first;
  const toml::node& value = first->second;
  MethodNaming naming = QM_TRY(method_naming_named(n, key.str()));
  switch (value.type()) {
    case toml::node_type::table:
      if (!value.as_table()->empty()) return fail(value, "expected empty table");
      return naming;
    case toml::node_type::array:
      if (!value.as_array()->empty()) return fail(value, "expected empty array");
      return naming;
    case toml::node_type::string: return fail(value, "expected table, found string");
    case toml::node_type::integer: return fail(value, "expected table, found integer");
    case toml::node_type::floating_point: return fail(value, "expected table, found float");
    case toml::node_type::boolean: return fail(value, "expected table, found boolean");
    default: return fail(value, "expected table, found datetime");
  }
}

// The parser bounds the nesting of a document, so this recursion is bounded.
InputValue to_input_value(const toml::node& n) {
  InputValue v;
  switch (n.type()) {
    case toml::node_type::string:
      v.kind = InputValue::Kind::String;
      v.text = n.as_string()->get();
      break;
    case toml::node_type::integer: v.kind = InputValue::Kind::Integer; break;
    case toml::node_type::floating_point: v.kind = InputValue::Kind::Float; break;
    case toml::node_type::boolean: v.kind = InputValue::Kind::Bool; break;
    case toml::node_type::array:
      v.kind = InputValue::Kind::Array;
      for (const toml::node& item : *n.as_array()) v.items.push_back(to_input_value(item));
      break;
    case toml::node_type::table:
      v.kind = InputValue::Kind::Table;
      for (const auto& [key, value] : in_file_order(*n.as_table())) {
        v.entries.emplace_back(std::string(key->str()), to_input_value(*value));
      }
      break;
    default: v.kind = InputValue::Kind::DateTime; break;
  }
  return v;
}

TomlResult<Input> read_input_toml(const toml::node& n) {
  auto input = input_from_value(to_input_value(n));
  if (!input) return fail(n, std::string(kInputMismatch));
  return std::move(*input);
}


TomlResult<RuleConfig> read_rule_config_toml(const toml::node& n) {
  RuleConfig rule;
  QM_TRY_VOID(read_record(n, kRuleSpec, [&](std::size_t i, const toml::node& v) -> TomlStatus {
    switch (i) {
      case 0: rule.type = QM_TRY(read_string(v)); break;
      case 1: rule.match = QM_TRY(read_string(v)); break;
      case 2: rule.replace = QM_TRY(read_string(v)); break;
      default: rule.languages = QM_TRY(read_string_list(v)); break;
    }
    return {};
  }));
  return rule;
}


TomlResult<OperationNamesConfig> read_operation_names_toml(const toml::node& n) {
  OperationNamesConfig names;
  QM_TRY_VOID(read_record(n, kOperationNamesSpec, [&](std::size_t, const toml::node& v) -> TomlStatus {
    const toml::array* arr = v.as_array();
    if (!arr) return fail(v, invalid_type(found(v), "a sequence"));
    for (const toml::node& item : *arr) names.rules.push_back(QM_TRY(read_rule_config_toml(item)));
    return {};
  }));
  return names;
}


TomlResult<PythonConfig> read_python_config_toml(const toml::node& n) {
  PythonConfig section;
  QM_TRY_VOID(read_record(n, kPythonSpec, [&](std::size_t i, const toml::node& v) -> TomlStatus {
    switch (i) {
      case 0: section.output = QM_TRY(read_string(v)); break;
      case 1: section.package_name = QM_TRY(read_string(v)); break;
      case 2: section.method_naming = QM_TRY(read_method_naming_toml(v)); break;
      case 3: section.emit_pyproject = QM_TRY(read_bool(v)); break;
      case 4: section.emit_self_tests = QM_TRY(read_bool(v)); break;
      default: section.post_emit_hook = QM_TRY(read_string_list(v)); break;
    }
    return {};
  }));
  return section;
}


TomlResult<TypeScriptConfig> read_typescript_config_toml(const toml::node& n) {
  TypeScriptConfig section;
  QM_TRY_VOID(read_record(n, kTypeScriptSpec, [&](std::size_t i, const toml::node& v) -> TomlStatus {
    switch (i) {
      case 0: section.output = QM_TRY(read_string(v)); break;
      case 1: section.package_name = QM_TRY(read_string(v)); break;
      case 2: section.method_naming = QM_TRY(read_method_naming_toml(v)); break;
      case 3: section.emit_package_json = QM_TRY(read_bool(v)); break;
      case 4: section.emit_tsconfig = QM_TRY(read_bool(v)); break;
      case 5: section.emit_self_tests = QM_TRY(read_bool(v)); break;
      case 6: section.emit_zod = QM_TRY(read_bool(v)); break;
      default: section.post_emit_hook = QM_TRY(read_string_list(v)); break;
    }
    return {};
  }));
  return section;
}


TomlResult<Config> read_config_toml(const toml::node& n) {
  Config config;
  QM_TRY_VOID(read_record(n, kConfigSpec, [&](std::size_t i, const toml::node& v) -> TomlStatus {
    switch (i) {
      case 0: config.input = QM_TRY(read_input_toml(v)); break;
      case 1: config.operation_names = QM_TRY(read_operation_names_toml(v)); break;
      case 2: config.python = QM_TRY(read_python_config_toml(v)); break;
      default: config.typescript = QM_TRY(read_typescript_config_toml(v)); break;
    }
    return {};
  }));
  return config;
}

constexpr FieldSpec kToolTableFields[] = {{"quillmere", Presence::Optional}};
constexpr RecordSpec kToolTableSpec{"ToolTable", kToolTableFields};

TomlResult<ToolTable> read_tool_table_toml(const toml::node& n) {
  ToolTable tool;
  QM_TRY_VOID(read_record(n, kToolTableSpec, [&](std::size_t, const toml::node& v) -> TomlStatus {
    tool.quillmere = QM_TRY(read_config_toml(v));
    return {};
  }));
  return tool;
}

constexpr FieldSpec kPyprojectFields[] = {{"tool", Presence::Optional}};
constexpr RecordSpec kPyprojectSpec{"Pyproject", kPyprojectFields};

TomlResult<Pyproject> read_pyproject(const toml::table& root) {
  Pyproject pyproject;
  QM_TRY_VOID(read_record(root, kPyprojectSpec, [&](std::size_t, const toml::node& v) -> TomlStatus {
    pyproject.tool = QM_TRY(read_tool_table_toml(v));
    return {};
  }));
  return pyproject;
}

std::string_view line_of(std::string_view text, std::size_t line) {
  std::size_t start = 0;
  for (std::size_t l = 1; l < line; ++l) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) return {};
    start = nl + 1;
  }
  std::size_t end = text.find('\n', start);
  std::string_view out = text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
  if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
  return out;
}

// "TOML parse error at line L, column C", the line with a gutter and a
// marker under the failing value, then the message.
std::string format_error(std::string_view text, std::string_view message, const toml::source_region& where) {
  if (where.begin.line == 0) return "TOML parse error: " + std::string(message);
  const std::size_t line = where.begin.line;
  const std::size_t column = std::max<std::size_t>(where.begin.column, 1);
  std::size_t width = 1;
  if (where.end.line == where.begin.line && where.end.column > where.begin.column) {
    width = where.end.column - where.begin.column;
  }
  const std::string number = std::to_string(line);
  const std::string gutter(number.size(), ' ');
  std::string out = "TOML parse error at line " + number + ", column " + std::to_string(column) + "\n";
  out += gutter + " |\n";
  out += number + " | " + std::string(line_of(text, line)) + "\n";
  out += gutter + " | " + std::string(column - 1, ' ') + std::string(width, '^') + "\n";
  out += message;
  return out;
}

template <class T, class Read>
Expected<T, std::string> parse_and_read(std::string_view text, Read read) {
  toml::table root;
  try {
    root = toml::parse(text);
  } catch (const toml::parse_error& e) {
    return unexpected(format_error(text, e.description(), e.source()));
  }
  auto result = read(root);
  if (!result.has_value()) {
    return unexpected(format_error(text, result.error().message, result.error().where));
  }
  return std::move(result).value();
}

}  // namespace

Expected<Config, std::string> read_config_toml_text(std::string_view text) {
  return parse_and_read<Config>(text, [](const toml::table& root) { return read_config_toml(root); });
}

Expected<Pyproject, std::string> read_pyproject_text(std::string_view text) {
  return parse_and_read<Pyproject>(text, [](const toml::table& root) { return read_pyproject(root); });
}

}  // namespace quillmere::config
