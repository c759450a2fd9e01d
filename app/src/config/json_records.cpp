#include "config/json_records.h"

#include <functional>
#include <vector>

#include "config/input.h"
#include "config/messages.h"
#include "json/reader.h"

namespace quillmere::config {
namespace {

using json::JsonResult;
using json::JsonStatus;
using json::Kind;
using json::Reader;

Unexpected<json::SyntaxError> fail_at(const Reader& r, std::size_t offset, std::string_view message) {
  return unexpected(r.error_at(offset, message));
}

// Describes the value the reader stands at for an "invalid type" message.
// Scalars are read to describe them; containers are left unread.
JsonResult<std::string> describe(Reader& r) {
  Kind kind = QM_TRY(r.peek());
  switch (kind) {
    case Kind::Null: return std::string(kFoundNull);
    case Kind::Bool: return found_bool(QM_TRY(r.read_bool()));
    case Kind::Number: {
      json::NumberToken n = QM_TRY(r.read_number());
      switch (n.cls) {
        case json::NumberToken::Class::Unsigned: return found_integer(std::to_string(n.unsigned_value));
        case json::NumberToken::Class::Negative: return found_integer(std::to_string(n.negative_value));
        case json::NumberToken::Class::Float: return found_float(n.float_value);
      }
      return found_float(n.float_value);
    }
    case Kind::String: return found_string(QM_TRY(r.read_string()));
    case Kind::Array: return std::string(kFoundSequence);
    case Kind::Object: return std::string(kFoundMap);
  }
  return std::string(kFoundMap);
}

Unexpected<json::SyntaxError> wrong_type(Reader& r, std::string_view expected) {
  std::size_t start = r.offset();
  auto found = describe(r);
  if (!found.has_value()) return unexpected(std::move(found).error());
  return fail_at(r, start, invalid_type(*found, expected));
}

using FieldReader = std::function<JsonStatus(std::size_t field, Reader& r)>;

// Reads a record by key from an object, or by position from an array,
// calling `read_field` for each present field.  The reader stands at the
// value; on success it stands after it.
JsonStatus read_record(Reader& r, const RecordSpec& spec, const FieldReader& read_field) {
  const std::size_t count = spec.fields.size();
  Kind kind = QM_TRY(r.peek());
  if (kind == Kind::Array) {
    QM_TRY_VOID(r.begin_array());
    for (std::size_t i = 0; i < count; ++i) {
      if (QM_TRY(r.next_element())) {
        QM_TRY_VOID(read_field(i, r));
        continue;
      }
      // The array has ended: the remaining fields must all have defaults.
      for (std::size_t j = i; j < count; ++j) {
        if (spec.field(j).presence != Presence::Defaulted) {
          return fail_at(r, r.offset() - 1, invalid_length(j, spec));
        }
      }
      return {};
    }
    if (QM_TRY(r.next_element())) return fail_at(r, r.offset(), "trailing characters");
    return {};
  }
  if (kind != Kind::Object) return wrong_type(r, expected_struct(spec.name));
  QM_TRY_VOID(r.begin_object());
  std::vector<bool> seen(count, false);
  while (auto key = QM_TRY(r.next_key())) {
    std::size_t i = spec.find(*key);
    if (i == count) {
      QM_TRY_VOID(r.skip_value());
      continue;
    }
    if (seen[i]) {
      QM_TRY(r.peek());
      return fail_at(r, r.offset(), duplicate_field(spec.field(i).name));
    }
    seen[i] = true;
    QM_TRY_VOID(read_field(i, r));
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!seen[i] && spec.field(i).presence == Presence::Required) {
      return fail_at(r, r.offset() - 1, missing_field(spec.field(i).name));
    }
  }
  return {};
}

// True (and the null consumed) when the reader stands at null.
JsonResult<bool> take_null(Reader& r) {
  if (QM_TRY(r.peek()) != Kind::Null) return false;
  QM_TRY_VOID(r.read_null());
  return true;
}

JsonResult<std::string> read_string(Reader& r) {
  if (QM_TRY(r.peek()) != Kind::String) return wrong_type(r, "a string");
  return r.read_string();
}

JsonResult<std::optional<std::string>> read_opt_string(Reader& r) {
  if (QM_TRY(take_null(r))) return std::optional<std::string>();
  return std::optional<std::string>(QM_TRY(read_string(r)));
}

JsonResult<bool> read_bool(Reader& r) {
  if (QM_TRY(r.peek()) != Kind::Bool) return wrong_type(r, "a boolean");
  return r.read_bool();
}

JsonResult<std::vector<std::string>> read_string_list(Reader& r) {
  if (QM_TRY(r.peek()) != Kind::Array) return wrong_type(r, "a sequence");
  QM_TRY_VOID(r.begin_array());
  std::vector<std::string> out;
  while (QM_TRY(r.next_element())) out.push_back(QM_TRY(read_string(r)));
  return out;
}

JsonResult<std::optional<std::vector<std::string>>> read_post_emit_hook(Reader& r) {
  if (QM_TRY(take_null(r))) return std::optional<std::vector<std::string>>();
  return std::optional<std::vector<std::string>>(QM_TRY(read_string_list(r)));
}

constexpr std::string_view kMethodNamings[] = {"snake_case", "camel_case", "preserve"};

// A string names the casing; so does an object with one member whose name
// is the casing and whose value is null.
JsonResult<MethodNaming> read_method_naming_json(Reader& r) {
  Kind kind = QM_TRY(r.peek());
  std::size_t start = r.offset();
  auto named = [&](std::string_view name) -> JsonResult<MethodNaming> {
    for (std::size_t i = 0; i < std::size(kMethodNamings); ++i) {
      if (name == kMethodNamings[i]) return static_cast<MethodNaming>(i);
    }
    return fail_at(r, start, unknown_variant(name, {"snake_case", "camel_case", "preserve"}));
  };
  if (kind == Kind::String) return named(QM_TRY(r.read_string()));
  if (kind != Kind::Object) return fail_at(r, start, "expected value");
  QM_TRY_VOID(r.begin_object());
  auto key = QM_TRY(r.next_key());
  if (!key) return fail_at(r, r.offset() - 1, "expected value");
  MethodNaming naming = QM_TRY(named(*key));
  if (!QM_TRY(take_null(r))) return wrong_type(r, "unit");
  if (r.peek_byte() != '}') {
    if (!r.peek_byte()) return fail_at(r, r.offset(), "EOF while parsing an object");
    return fail_at(r, r.offset(), "expected value");
  }
  QM_TRY(r.next_key());
  return naming;
}

// Recursion is bounded by the reader's nesting limit.
JsonResult<InputValue> read_input_value(Reader& r) {
  InputValue v;
  Kind kind = QM_TRY(r.peek());
  switch (kind) {
    case Kind::Null:
      QM_TRY_VOID(r.read_null());
      v.kind = InputValue::Kind::Null;
      break;
    case Kind::Bool:
      QM_TRY(r.read_bool());
      v.kind = InputValue::Kind::Bool;
      break;
    case Kind::Number: {
      json::NumberToken n = QM_TRY(r.read_number());
      if (n.cls == json::NumberToken::Class::Unsigned) {
        v.kind = InputValue::Kind::Unsigned;
        v.unsigned_value = n.unsigned_value;
      } else {
        v.kind = n.cls == json::NumberToken::Class::Negative ? InputValue::Kind::Integer
                                                              : InputValue::Kind::Float;
      }
      break;
    }
    case Kind::String:
      v.kind = InputValue::Kind::String;
      v.text = QM_TRY(r.read_string());
      break;
    case Kind::Array:
      v.kind = InputValue::Kind::Array;
      QM_TRY_VOID(r.begin_array());
      while (QM_TRY(r.next_element())) v.items.push_back(QM_TRY(read_input_value(r)));
      break;
    case Kind::Object:
      v.kind = InputValue::Kind::Table;
      QM_TRY_VOID(r.begin_object());
      while (auto key = QM_TRY(r.next_key())) {
        v.entries.emplace_back(std::move(*key), QM_TRY(read_input_value(r)));
      }
      break;
  }
  return v;
}

JsonResult<Input> read_input_json(Reader& r) {
  QM_TRY(r.peek());
  std::size_t start = r.offset();
  InputValue value = QM_TRY(read_input_value(r));
  auto input = input_from_value(value);
  if (!input) return fail_at(r, start, kInputMismatch);
  return std::move(*input);
}


JsonResult<RuleConfig> read_rule_config_json(Reader& r) {
  RuleConfig rule;
  QM_TRY_VOID(read_record(r, kRuleSpec, [&](std::size_t i, Reader& v) -> JsonStatus {
    switch (i) {
      case 0: rule.type = QM_TRY(read_string(v)); break;
      case 1: rule.match = QM_TRY(read_opt_string(v)); break;
      case 2: rule.replace = QM_TRY(read_opt_string(v)); break;
      default: rule.languages = QM_TRY(read_string_list(v)); break;
    }
    return {};
  }));
  return rule;
}


JsonResult<OperationNamesConfig> read_operation_names_json(Reader& r) {
  OperationNamesConfig names;
  QM_TRY_VOID(read_record(r, kOperationNamesSpec, [&](std::size_t, Reader& v) -> JsonStatus {
    if (QM_TRY(v.peek()) != Kind::Array) return wrong_type(v, "a sequence");
    QM_TRY_VOID(v.begin_array());
    while (QM_TRY(v.next_element())) names.rules.push_back(QM_TRY(read_rule_config_json(v)));
    return {};
  }));
  return names;
}


// null gives no section.
JsonResult<std::optional<PythonConfig>> read_python_config_json(Reader& r) {
  if (QM_TRY(take_null(r))) return std::optional<PythonConfig>();
  PythonConfig section;
  QM_TRY_VOID(read_record(r, kPythonSpec, [&](std::size_t i, Reader& v) -> JsonStatus {
    switch (i) {
      case 0: section.output = QM_TRY(read_string(v)); break;
      case 1: section.package_name = QM_TRY(read_string(v)); break;
      case 2: section.method_naming = QM_TRY(read_method_naming_json(v)); break;
      case 3: section.emit_pyproject = QM_TRY(read_bool(v)); break;
      case 4: section.emit_self_tests = QM_TRY(read_bool(v)); break;
      default: section.post_emit_hook = QM_TRY(read_post_emit_hook(v)); break;
    }
    return {};
  }));
  return std::optional<PythonConfig>(std::move(section));
}


JsonResult<std::optional<TypeScriptConfig>> read_typescript_config_json(Reader& r) {
  if (QM_TRY(take_null(r))) return std::optional<TypeScriptConfig>();
  TypeScriptConfig section;
  QM_TRY_VOID(read_record(r, kTypeScriptSpec, [&](std::size_t i, Reader& v) -> JsonStatus {
    switch (i) {
      case 0: section.output = QM_TRY(read_string(v)); break;
      case 1: section.package_name = QM_TRY(read_string(v)); break;
      case 2: section.method_naming = QM_TRY(read_method_naming_json(v)); break;
      case 3: section.emit_package_json = QM_TRY(read_bool(v)); break;
      case 4: section.emit_tsconfig = QM_TRY(read_bool(v)); break;
      case 5: section.emit_self_tests = QM_TRY(read_bool(v)); break;
      case 6: section.emit_zod = QM_TRY(read_bool(v)); break;
      default: section.post_emit_hook = QM_TRY(read_post_emit_hook(v)); break;
    }
    return {};
  }));
  return std::optional<TypeScriptConfig>(std::move(section));
}


// null gives no configuration.
JsonResult<std::optional<Config>> read_config_json(Reader& r) {
  if (QM_TRY(take_null(r))) return std::optional<Config>();
  Config config;
  QM_TRY_VOID(read_record(r, kConfigSpec, [&](std::size_t i, Reader& v) -> JsonStatus {
    switch (i) {
      case 0: config.input = QM_TRY(read_input_json(v)); break;
      case 1: config.operation_names = QM_TRY(read_operation_names_json(v)); break;
      case 2: config.python = QM_TRY(read_python_config_json(v)); break;
      default: config.typescript = QM_TRY(read_typescript_config_json(v)); break;
    }
    return {};
  }));
  return std::optional<Config>(std::move(config));
}

constexpr FieldSpec kPackageJsonFields[] = {{"quillmere", Presence::Optional}};
constexpr RecordSpec kPackageJsonSpec{"PackageJson", kPackageJsonFields};

}  // namespace

Expected<PackageJson, json::SyntaxError> read_package_json(std::string_view text) {
  Reader r(text);
  PackageJson package;
  QM_TRY_VOID(read_record(r, kPackageJsonSpec, [&](std::size_t, Reader& v) -> JsonStatus {
    package.quillmere = QM_TRY(read_config_json(v));
    return {};
  }));
  QM_TRY_VOID(r.finish());
  return package;
}

}  // namespace quillmere::config
