/*
 * Builds a generic Value tree by pulling tokens from a streaming Reader. peek picks the kind, and
 * the matching read or begin/next calls consume it. Arrays and objects recurse once per element or
 * member. parse_value then requires that only whitespace follows the root.
 */
#include "json/json_value.h"

#include "json/reader.h"

namespace quillmere::json {
namespace {

// Recursion is bounded by the reader's nesting limit.
JsonResult<Value> read_value(Reader& reader) {
  Kind kind = QM_TRY(reader.peek());
  switch (kind) {
    case Kind::Null:
      QM_TRY_VOID(reader.read_null());
      return Value{nullptr};
    case Kind::Bool:
      return Value{QM_TRY(reader.read_bool())};
    case Kind::Number: {
      NumberToken n = QM_TRY(reader.read_number());
      // Only the number's source text is kept; the reader's integer and float classification is
      // dropped here.
      return Value{Value::Number{std::string(n.text)}};
    }
    case Kind::String:
      return Value{QM_TRY(reader.read_string())};
    case Kind::Array: {
      QM_TRY_VOID(reader.begin_array());
      Value::Array items;
      while (QM_TRY(reader.next_element())) items.push_back(QM_TRY(read_value(reader)));
      return Value{std::move(items)};
    }
    case Kind::Object: {
      QM_TRY_VOID(reader.begin_object());
      Value::Object members;
      while (auto key = QM_TRY(reader.next_key())) {
        // A repeated key keeps its later value.
        members.insert_or_assign(std::move(*key), QM_TRY(read_value(reader)));
      }
      return Value{std::move(members)};
    }
  }
  return Value{nullptr};
}

}  // namespace

Expected<Value, SyntaxError> parse_value(std::string_view text) {
  Reader reader(text);
  Value value = QM_TRY(read_value(reader));
  // Without this step, text such as "1 2" would be accepted as the value 1.
  QM_TRY_VOID(reader.finish());
  return value;
}

}  // namespace quillmere::json
