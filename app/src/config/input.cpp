#include "config/input.h"

#include <map>
#include <string_view>

#include "config/fields.h"

namespace quillmere::config {
namespace {

using Kind = InputValue::Kind;

// Every kind of field value of the two tables; false when the value has
// the wrong kind.
bool read_value(const InputValue& v, std::string& out) {
  if (v.kind != Kind::String) return false;
  out = v.text;
  return true;
}

// A text, or JSON null for "absent".
bool read_value(const InputValue& v, std::optional<std::string>& out) {
  if (v.kind == Kind::Null) {
    out.reset();
    return true;
  }
  if (v.kind != Kind::String) return false;
  out = v.text;
  return true;
}

bool read_value(const InputValue& v, std::vector<std::string>& out) {
  if (v.kind != Kind::Array) return false;
  out.clear();
  out.reserve(v.items.size());
  for (const InputValue& item : v.items) {
    if (!read_value(item, out.emplace_back())) return false;
  }
  return true;
}

bool read_value(const InputValue& v, std::map<std::string, std::string>& out) {
  if (v.kind != Kind::Table) return false;
  out.clear();
  for (const auto& [name, value] : v.entries) {
    if (value.kind != Kind::String) return false;
    out.insert_or_assign(name, value.text);  // a repeated name keeps its last value
  }
  return true;
}

template <class Table>
bool read_field(std::size_t i, const InputValue& value, Table& table) {
  return visit_field<Table>(i, [&](const auto& f) { return read_value(value, table.*f.member); });
}

using Entries = std::vector<const InputValue::Entry*>;

// The table form: every field once at most, unknown keys ignored, the
// required ones present.
template <class Table>
std::optional<InputTable> from_entries(const Entries& entries) {
  const RecordSpec& spec = kRecordSpec<Table>;
  Table table;
  std::vector<bool> seen(spec.fields.size(), false);
  for (const auto* e : entries) {
    const std::size_t i = spec.find(e->first);
    if (i == spec.fields.size()) continue;
    if (seen[i] || !read_field(i, e->second, table)) return std::nullopt;
    seen[i] = true;
  }
  for (std::size_t i = 0; i < spec.fields.size(); ++i) {
    if (!seen[i] && spec.field(i).presence == Presence::Required) return std::nullopt;
  }
  return InputTable{std::move(table)};
}

// The array form: the tag, then the fields in declaration order; trailing
// fields that are not required may be left off, nothing may follow them.
template <class Table>
std::optional<InputTable> from_positions(const std::vector<InputValue>& items) {
  const RecordSpec& spec = kRecordSpec<Table>;
  const std::size_t given = items.size() - 1;  // items[0] is the tag
  if (given > spec.fields.size()) return std::nullopt;
  Table table;
  for (std::size_t i = 0; i < spec.fields.size(); ++i) {
    if (i < given) {
      if (!read_field(i, items[i + 1], table)) return std::nullopt;
    } else if (spec.field(i).presence == Presence::Required) {
      return std::nullopt;
    }
  }
  return InputTable{std::move(table)};
}

// Calls `read.template operator()<Table>()` for the table `tag` selects.
template <class Read>
std::optional<InputTable> with_selected_table(const InputValue& tag, Read&& read) {
  if (tag.kind == Kind::String) {
    if (tag.text == RecordFields<InputFile>::tag) return read.template operator()<InputFile>();
    if (tag.text == RecordFields<InputCommand>::tag) return read.template operator()<InputCommand>();
    return std::nullopt;
  }
  // Only a JSON number written without sign, fraction or exponent selects
  // a table by its index in InputTable.
  if (tag.kind == Kind::Unsigned) {
    if (tag.unsigned_value == 0) return read.template operator()<InputFile>();
    if (tag.unsigned_value == 1) return read.template operator()<InputCommand>();
  }
  return std::nullopt;
}

}  // namespace

std::optional<InputTable> read_input_table(const InputValue& value) {
  if (value.kind == Kind::Table) {
    const InputValue* tag = nullptr;
    Entries content;
    for (const auto& entry : value.entries) {
      if (entry.first == kInputTagKey) {
        if (tag) return std::nullopt;
        tag = &entry.second;
      } else {
        content.push_back(&entry);
      }
    }
    if (!tag) return std::nullopt;
    return with_selected_table(*tag, [&]<class Table>() { return from_entries<Table>(content); });
  }
  if (value.kind == Kind::Array) {
    if (value.items.empty()) return std::nullopt;
    return with_selected_table(value.items[0], [&]<class Table>() { return from_positions<Table>(value.items); });
  }
  return std::nullopt;
}

std::optional<Input> input_from_value(const InputValue& value) {
  if (value.kind == Kind::String) return Input{value.text};
  auto table = read_input_table(value);
  if (!table) return std::nullopt;
  return Input{std::move(*table)};
}

}  // namespace quillmere::config
