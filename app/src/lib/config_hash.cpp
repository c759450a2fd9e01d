#include "lib/config_hash.h"

#include <map>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "config/fields.h"
#include "quillmere/core/json_text.h"
#include "quillmere/core/overloaded.h"
#include "quillmere/core/sha256.h"

namespace quillmere {
namespace {

using config::FieldRecord;

// One object being written: tracks whether a member was written yet.
struct Object {
  std::string& out;
  bool first = true;

  explicit Object(std::string& o) : out(o) { out += '{'; }
  ~Object() { out += '}'; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  void key(std::string_view name) {
    if (!first) out += ',';
    first = false;
    append_json_string(out, name);
    out += ':';
  }
};

// Every kind of field value.  Records are written field by field in
// declaration order, every field with its loaded value, defaults included.
void write_value(std::string& out, const std::string& text);
void write_value(std::string& out, bool value);
void write_value(std::string& out, MethodNaming naming);
void write_value(std::string& out, const Input& input);
template <class T>
void write_value(std::string& out, const std::vector<T>& items);
template <FieldRecord Record>
void write_value(std::string& out, const Record& record);

// A member of an object.  Absent and empty values follow the text's rules:
// an absent record (a target section) is written as null, any other absent
// value (`match`, `replace`, `cwd`, `post_emit_hook`) and an empty `env`
// map are left out, so no null ever appears inside a section or rule.
template <class T>
void write_member(Object& obj, std::string_view name, const T& value) {
  obj.key(name);
  write_value(obj.out, value);
}

template <class T>
void write_member(Object& obj, std::string_view name, const std::optional<T>& value) {
  if (value) {
    write_member(obj, name, *value);
  } else if constexpr (FieldRecord<T>) {
    obj.key(name);
    obj.out += "null";
  }
}

void write_member(Object& obj, std::string_view name, const std::map<std::string, std::string>& map) {
  if (map.empty()) return;
  obj.key(name);
  Object entries(obj.out);
  for (const auto& [key, value] : map) write_member(entries, key, value);
}

template <FieldRecord Record>
void write_fields(Object& obj, const Record& record) {
  config::for_each_field<Record>([&](const auto& f) { write_member(obj, f.name, record.*f.member); });
}

void write_value(std::string& out, const std::string& text) { append_json_string(out, text); }

void write_value(std::string& out, bool value) { out += value ? "true" : "false"; }

void write_value(std::string& out, MethodNaming naming) {
  append_json_string(out, config::method_naming_name(naming));
}

template <class T>
void write_value(std::string& out, const std::vector<T>& items) {
  out += '[';
  bool first = true;
  for (const T& item : items) {
    if (!first) out += ',';
    first = false;
    write_value(out, item);
  }
  out += ']';
}

template <FieldRecord Record>
void write_value(std::string& out, const Record& record) {
  Object obj(out);
  write_fields(obj, record);
}

// A path is its text; a table is its `type` tag, then its fields.
void write_value(std::string& out, const Input& input) {
  std::visit(Overloaded{
                 [&](const std::string& path) { append_json_string(out, path); },
                 [&](const InputTable& table) {
                   std::visit(
                       [&]<class Table>(const Table& t) {
                         Object obj(out);
                         write_member(obj, config::kInputTagKey, std::string(config::RecordFields<Table>::tag));
                         write_fields(obj, t);
                       },
                       table);
                 },
             },
             input.v);
}

}  // namespace

std::string config_hash_text(const Config& config) {
  std::string out;
  write_value(out, config);
  return out;
}

std::string config_hash(const Config& config) { return sha256_hex(config_hash_text(config)); }

}  // namespace quillmere
