#include "config/toml_records.h"

#include <toml++/toml.h>

#include <algorithm>
#include <vector>

#include "config/fields.h"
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

// Every kind of field value, read from a node into the member.
TomlStatus read_value(const toml::node& n, std::string& out);
TomlStatus read_value(const toml::node& n, bool& out);
TomlStatus read_value(const toml::node& n, MethodNaming& out);
TomlStatus read_value(const toml::node& n, Input& out);
template <class T>
TomlStatus read_value(const toml::node& n, std::vector<T>& out);
template <class T>
TomlStatus read_value(const toml::node& n, std::optional<T>& out);
template <FieldRecord Record>
TomlStatus read_value(const toml::node& n, Record& out);

// Reads a record by key from a table, or by position from an array, each
// field as its declaration says.  Missing fields keep the values the record
// starts with (defaults, or nothing for optional fields).
template <FieldRecord Record>
TomlStatus read_value(const toml::node& node, Record& record) {
  const RecordSpec& spec = kRecordSpec<Record>;
  const std::size_t count = spec.fields.size();
  auto read_field = [&](std::size_t i, const toml::node& value) {
    return visit_field<Record>(i, [&](const auto& f) { return read_value(value, record.*f.member); });
  };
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

TomlStatus read_value(const toml::node& n, std::string& out) {
  const auto* s = n.as_string();
  if (!s) return fail(n, invalid_type(found(n), "a string"));
  out = s->get();
  return {};
}

TomlStatus read_value(const toml::node& n, bool& out) {
  const auto* b = n.as_boolean();
  if (!b) return fail(n, invalid_type(found(n), "a boolean"));
  out = b->get();
  return {};
}

template <class T>
TomlStatus read_value(const toml::node& n, std::vector<T>& out) {
  const toml::array* arr = n.as_array();
  if (!arr) return fail(n, invalid_type(found(n), "a sequence"));
  out.clear();
  out.reserve(arr->size());
  for (const toml::node& item : *arr) QM_TRY_VOID(read_value(item, out.emplace_back()));
  return {};
}

// TOML has no null: a present key always holds a value.
template <class T>
TomlStatus read_value(const toml::node& n, std::optional<T>& out) {
  T value{};
  QM_TRY_VOID(read_value(n, value));
  out = std::move(value);
  return {};
}

TomlResult<MethodNaming> method_naming_at(const toml::node& at, std::string_view name) {
  if (auto naming = method_naming_named(name)) return *naming;
  return fail(at, unknown_variant(name, kMethodNamingNames));
}

// A text names the casing; so does a table with one entry whose key is the
// name and whose value is empty.
TomlResult<MethodNaming> read_method_naming(const toml::node& n) {
  if (const auto* s = n.as_string()) return method_naming_at(n, s->get());
  const toml::table* table = n.as_table();
  if (!table) return fail(n, "wanted string or table");
  if (table->empty()) return fail(n, "wanted exactly 1 element, found 0 elements");
  if (table->size() > 1) return fail(n, "wanted exactly 1 element, more than 1 element");
  // The iterator owns the pair it hands out, so it must outlive the use.
  const auto first = table->begin();
  const toml::key& key = first->first;
  const toml::node& value = first->second;
  MethodNaming naming = QM_TRY(method_naming_at(n, key.str()));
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
        v.entries.push_back({std::string(key->str()), to_input_value(*value)});
      }
      break;
    default: v.kind = InputValue::Kind::DateTime; break;
  }
  return v;
}

TomlStatus read_value(const toml::node& n, Input& out) {
  auto input = input_from_value(to_input_value(n));
  if (!input) return fail(n, std::string(kInputMismatch));
  out = std::move(*input);
  return {};
}

TomlStatus read_value(const toml::node& n, MethodNaming& out) {
  out = QM_TRY(read_method_naming(n));
  return {};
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

// The TOML parser bounds arrays and inline tables, but not the tables that
// dotted keys and headers create, and it walks those recursively; so does
// the reading here.  This scan bounds the depth of every key before the
// parser sees the text: a dotted key's depth is that of the table it is
// written in plus its segments, each bracket adding one level.  Values
// (numbers, dates) have at most two segments, so only keys come near the
// limit.  It returns the offset of the first key too deep.
constexpr std::size_t kMaxTableDepth = 512;

std::optional<std::size_t> first_too_deep_key(std::string_view text) {
  std::vector<std::size_t> open;  // depth of the contents of each open [ or {
  std::size_t header = 0;         // depth of the table the last header opened
  std::size_t value_depth = 0;    // what a bracket opened next is nested in
  bool line_start = true;
  bool in_header = false;
  // The dotted sequence being read: its start, its dots, and whether a dot
  // is waiting for its next segment.
  std::optional<std::size_t> seq_start;
  std::size_t dots = 0;
  bool dot_pending = false;

  auto current = [&] { return open.empty() ? header : open.back(); };
  // Ends the sequence; false when it is too deep.
  auto end_sequence = [&]() -> bool {
    if (!seq_start) return true;
    const std::size_t depth = (in_header ? 0 : current()) + dots + 1;
    seq_start.reset();
    if (depth > kMaxTableDepth) return false;
    if (in_header) header = depth;
    value_depth = depth;
    return true;
  };
  // A key segment or value token at `at`; false when it ends a sequence
  // that is too deep.
  auto token = [&](std::size_t at) -> bool {
    // Two tokens without a dot between them: a new sequence.
    if (seq_start && !dot_pending && !end_sequence()) return false;
    if (!seq_start) {
      seq_start = at;
      dots = 0;
    }
    dot_pending = false;
    return true;
  };
  // Skips a string starting at i (at its first quote); returns the offset
  // after it, or the end of the text.
  auto skip_string = [&](std::size_t i) -> std::size_t {
    const char quote = text[i];
    const bool multi = text.substr(i, 3) == std::string_view(quote == '"' ? "\"\"\"" : "'''");
    i += multi ? 3 : 1;
    while (i < text.size()) {
      const char c = text[i];
      if (c == '\\' && quote == '"') {
        i += 2;
        continue;
      }
      if (!multi && c == '\n') return i;
      if (c == quote && (!multi || text.substr(i, 3) == std::string_view(quote == '"' ? "\"\"\"" : "'''"))) {
        return i + (multi ? 3 : 1);
      }
      ++i;
    }
    return i;
  };

  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    std::optional<std::size_t> start = seq_start;
    switch (c) {
      case ' ':
      case '\t':
      case '\r':
        ++i;
        continue;
      case '\n':
        if (!end_sequence()) return start;
        if (open.empty()) value_depth = header;
        in_header = false;
        line_start = true;
        ++i;
        continue;
      case '#':
        if (!end_sequence()) return start;
        while (i < text.size() && text[i] != '\n') ++i;
        continue;
      case '"':
      case '\'':
        if (!token(i)) return start;
        i = skip_string(i);
        line_start = false;
        continue;
      case '.':
        if (!seq_start) {
          seq_start = i;
          dots = 0;
        }
        ++dots;
        dot_pending = true;
        ++i;
        line_start = false;
        continue;
      case '[':
        if (!end_sequence()) return start;
        if (line_start && open.empty()) {
          in_header = true;
          i += text.substr(i, 2) == "[[" ? 2 : 1;
        } else {
          open.push_back(value_depth + 1);
          value_depth = open.back();
          ++i;
        }
        line_start = false;
        continue;
      case '{':
        if (!end_sequence()) return start;
        open.push_back(value_depth + 1);
        value_depth = open.back();
        ++i;
        line_start = false;
        continue;
      case ']':
      case '}':
        if (!end_sequence()) return start;
        if (in_header) {
          in_header = false;
        } else if (!open.empty()) {
          open.pop_back();
        }
        value_depth = current();
        ++i;
        line_start = false;
        continue;
      case '=':
      case ',':
        if (!end_sequence()) return start;
        if (c == ',') value_depth = current();
        ++i;
        line_start = false;
        continue;
      default:
        if (!token(i)) return start;
        while (i < text.size() && std::string_view(" \t\r\n#\"'.[]{}=,").find(text[i]) == std::string_view::npos) ++i;
        line_start = false;
        continue;
    }
  }
  std::optional<std::size_t> start = seq_start;
  if (!end_sequence()) return start;
  return std::nullopt;
}

toml::source_region region_at(std::string_view text, std::size_t offset) {
  toml::source_region where;
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t k = 0; k < offset && k < text.size(); ++k) {
    if (text[k] == '\n') {
      ++line;
      line_start = k + 1;
    }
  }
  where.begin = {static_cast<toml::source_index>(line), static_cast<toml::source_index>(offset - line_start + 1)};
  where.end = where.begin;
  return where;
}

template <FieldRecord Record>
TomlResult<Record> read_record(const toml::node& n) {
  Record record;
  QM_TRY_VOID(read_value(n, record));
  return record;
}

template <class T, class Read>
Expected<T, std::string> parse_and_read(std::string_view text, Read read) {
  if (auto deep = first_too_deep_key(text)) {
    return unexpected(format_error(
        text, "tables nested deeper than " + std::to_string(kMaxTableDepth) + " levels", region_at(text, *deep)));
  }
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
  return parse_and_read<Config>(text, [](const toml::table& root) { return read_record<Config>(root); });
}

Expected<Pyproject, std::string> read_pyproject_text(std::string_view text) {
  return parse_and_read<Pyproject>(text, [](const toml::table& root) { return read_record<Pyproject>(root); });
}

}  // namespace quillmere::config
