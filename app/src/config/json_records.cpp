/*
 * Reads a package.json text into a PackageJson record with a streaming JSON reader. Each record is
 * read from its field table, either as an object by key or as an array by position, and each
 * member's type picks a read_value overload: optional members take null as absent, a method naming
 * is a string or a one-member object with a null value, and an `input` is first copied into an
 * InputValue and then matched by input_from_value. Errors are the reader's SyntaxError placed at a
 * byte offset, with their text built by the message helpers. read_package_json reads the top
 * record and then calls the reader's finish.
 */
#include "config/json_records.h"

#include <vector>

#include "config/fields.h"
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
  // Scalars are consumed to put their value in the message; a number's class picks integer or
  // float wording, and the return after the switch covers a kind outside the enum.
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
  // The offset is taken before describe consumes the value, so the error points at the value's
  // start.
  std::size_t start = r.offset();
  auto found = describe(r);
  // When the value itself cannot be read, that reader error is returned instead of the type error.
  if (!found.has_value()) return unexpected(std::move(found).error());
  return fail_at(r, start, invalid_type(*found, expected));
}

// Every kind of field value, read from where the reader stands into the
// member; on success the reader stands after the value.
JsonStatus read_value(Reader& r, std::string& out);
// Declared ahead because the record, vector and optional overloads call one another, as in a
// vector of records or an optional record.
JsonStatus read_value(Reader& r, bool& out);
JsonStatus read_value(Reader& r, MethodNaming& out);
JsonStatus read_value(Reader& r, Input& out);
template <class T>
JsonStatus read_value(Reader& r, std::vector<T>& out);
template <class T>
JsonStatus read_value(Reader& r, std::optional<T>& out);
template <FieldRecord Record>
JsonStatus read_value(Reader& r, Record& out);

// Reads a record by key from an object, or by position from an array, each
// field as its declaration says.  Missing fields keep the values the record
// starts with (defaults, or nothing for optional fields).
template <FieldRecord Record>
JsonStatus read_value(Reader& r, Record& record) {
  const RecordSpec& spec = kRecordSpec<Record>;
  const std::size_t count = spec.fields.size();
  // visit_field turns the runtime index into the field's member pointer, so each field is read by
  // the overload for its member's type.
  auto read_field = [&](std::size_t i) {
    return visit_field<Record>(i, [&](const auto& f) { return read_value(r, record.*f.member); });
  };
  Kind kind = QM_TRY(r.peek());
  if (kind == Kind::Array) {
    QM_TRY_VOID(r.begin_array());
    // Example: PythonConfig's first two fields are Required, so ["out","pkg"] reads two fields and
    // accepts the rest as defaulted, while ["out"] fails at field 1; an Optional field also counts
    // as missing here, since only Defaulted passes.
    for (std::size_t i = 0; i < count; ++i) {
      if (QM_TRY(r.next_element())) {
        QM_TRY_VOID(read_field(i));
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
    // Every field has a value; a further element makes the array too long.
    if (QM_TRY(r.next_element())) return fail_at(r, r.offset(), "trailing characters");
    return {};
  }
  if (kind != Kind::Object) return wrong_type(r, expected_struct(spec.name));
  QM_TRY_VOID(r.begin_object());
  std::vector<bool> seen(count, false);
  while (auto key = QM_TRY(r.next_key())) {
    std::size_t i = spec.find(*key);
    if (i == count) {
      // Unknown keys are skipped together with their whole value.
      QM_TRY_VOID(r.skip_value());
      continue;
    }
    if (seen[i]) {
      // The offset is taken after a peek, at the repeated key's value.
      QM_TRY(r.peek());
      return fail_at(r, r.offset(), duplicate_field(spec.field(i).name));
    }
    seen[i] = true;
    QM_TRY_VOID(read_field(i));
  }
  // Required fields are checked only once the object has closed, so a later duplicate or malformed
  // value is reported first.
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

JsonStatus read_value(Reader& r, std::string& out) {
  if (QM_TRY(r.peek()) != Kind::String) return wrong_type(r, "a string");
  out = QM_TRY(r.read_string());
  return {};
}

JsonStatus read_value(Reader& r, bool& out) {
  if (QM_TRY(r.peek()) != Kind::Bool) return wrong_type(r, "a boolean");
  out = QM_TRY(r.read_bool());
  return {};
}

template <class T>
JsonStatus read_value(Reader& r, std::vector<T>& out) {
  if (QM_TRY(r.peek()) != Kind::Array) return wrong_type(r, "a sequence");
  QM_TRY_VOID(r.begin_array());
  out.clear();
  while (QM_TRY(r.next_element())) QM_TRY_VOID(read_value(r, out.emplace_back()));
  return {};
}

// null for an optional field means absent.
template <class T>
JsonStatus read_value(Reader& r, std::optional<T>& out) {
  if (QM_TRY(take_null(r))) {
    out.reset();
    return {};
  }
  // The value is read into a fresh T and moved in only on success, so a failed read leaves `out`
  // unchanged.
  T value{};
  QM_TRY_VOID(read_value(r, value));
  out = std::move(value);
  return {};
}

// A string names the casing; so does an object with one member whose name
// is the casing and whose value is null.
JsonResult<MethodNaming> read_method_naming(Reader& r) {
  Kind kind = QM_TRY(r.peek());
  std::size_t start = r.offset();
  auto named = [&](std::string_view name) -> JsonResult<MethodNaming> {
    if (auto naming = method_naming_named(name)) return *naming;
    return fail_at(r, start, unknown_variant(name, kMethodNamingNames));
  };
  if (kind == Kind::String) return named(QM_TRY(r.read_string()));
  if (kind != Kind::Object) return fail_at(r, start, "expected value");
  QM_TRY_VOID(r.begin_object());
  // An empty object has no key and fails here; for {"camel_case": null} the key names the casing
  // and the null is then required.
  auto key = QM_TRY(r.next_key());
  if (!key) return fail_at(r, r.offset() - 1, "expected value");
  MethodNaming naming = QM_TRY(named(*key));
  // A member value other than null, e.g. {"camel_case": 1}, is a type error expecting unit.
  if (!QM_TRY(take_null(r))) return wrong_type(r, "unit");
  // Only the closing brace may follow: a second member reports "expected value", and the end of
  // the text reports EOF.
  if (r.peek_byte() != '}') {
    if (!r.peek_byte()) return fail_at(r, r.offset(), "EOF while parsing an object");
    return fail_at(r, r.offset(), "expected value");
  }
  // This call consumes the closing brace; it yields no key.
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
      // A boolean keeps only its kind; nothing in `input` reads its value.
      QM_TRY(r.read_bool());
      v.kind = InputValue::Kind::Bool;
      break;
    case Kind::Number: {
      json::NumberToken n = QM_TRY(r.read_number());
      // Only an unsigned number keeps its value, because only that kind can select a table by its
      // index.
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
        v.entries.push_back({std::move(*key), QM_TRY(read_input_value(r))});
      }
      break;
  }
  return v;
}

JsonStatus read_value(Reader& r, Input& out) {
  // The peek comes first so `start` is the value's first byte, where a mismatch is reported.
  QM_TRY(r.peek());
  std::size_t start = r.offset();
  InputValue value = QM_TRY(read_input_value(r));
  auto input = input_from_value(value);
  // Every shape that fits neither form gets the one kInputMismatch message.
  if (!input) return fail_at(r, start, kInputMismatch);
  out = std::move(*input);
  return {};
}

JsonStatus read_value(Reader& r, MethodNaming& out) {
  out = QM_TRY(read_method_naming(r));
  return {};
}

}  // namespace

Expected<PackageJson, json::SyntaxError> read_package_json(std::string_view text) {
  Reader r(text);
  PackageJson package;
  QM_TRY_VOID(read_value(r, package));
  QM_TRY_VOID(r.finish());
  return package;
}

}  // namespace quillmere::config
