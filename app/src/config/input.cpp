#include "config/input.h"

#include <string_view>

namespace quillmere::config {
namespace {

using Kind = InputValue::Kind;

enum class Variant : std::uint8_t { File, Command };

std::optional<Variant> select_variant(const InputValue& tag) {
  if (tag.kind == Kind::String) {
    if (tag.text == "file") return Variant::File;
    if (tag.text == "command") return Variant::Command;
    return std::nullopt;
  }
  // Only a JSON number written without sign, fraction or exponent selects
  // a variant by its index.
  if (tag.kind == Kind::Unsigned) {
    if (tag.unsigned_value == 0) return Variant::File;
    if (tag.unsigned_value == 1) return Variant::Command;
  }
  return std::nullopt;
}

std::optional<std::string> read_text(const InputValue& v) {
  if (v.kind != Kind::String) return std::nullopt;
  return v.text;
}

// A text, or JSON null for "absent".
std::optional<std::optional<std::string>> read_cwd(const InputValue& v) {
  if (v.kind == Kind::Null) return std::optional<std::string>();
  if (v.kind != Kind::String) return std::nullopt;
  return std::optional<std::string>(v.text);
}

std::optional<std::vector<std::string>> read_command(const InputValue& v) {
  if (v.kind != Kind::Array) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(v.items.size());
  for (const InputValue& item : v.items) {
    if (item.kind != Kind::String) return std::nullopt;
    out.push_back(item.text);
  }
  return out;
}

std::optional<std::map<std::string, std::string>> read_env(const InputValue& v) {
  if (v.kind != Kind::Table) return std::nullopt;
  std::map<std::string, std::string> out;
  for (const auto& [name, value] : v.entries) {
    if (value.kind != Kind::String) return std::nullopt;
    out.insert_or_assign(name, value.text);  // a repeated name keeps its last value
  }
  return out;
}

using Entries = std::vector<const std::pair<std::string, InputValue>*>;

std::optional<InputTable> file_from_entries(const Entries& entries) {
  std::optional<std::string> path;
  for (const auto* e : entries) {
    if (e->first != "path") continue;
    if (path) return std::nullopt;
    path = read_text(e->second);
    if (!path) return std::nullopt;
  }
  if (!path) return std::nullopt;
  return InputTable{InputFile{std::move(*path)}};
}

std::optional<InputTable> command_from_entries(const Entries& entries) {
  std::optional<std::vector<std::string>> command;
  std::optional<std::optional<std::string>> cwd;
  std::optional<std::map<std::string, std::string>> env;
  for (const auto* e : entries) {
    const std::string& key = e->first;
    if (key == "command") {
      if (command) return std::nullopt;
      command = read_command(e->second);
      if (!command) return std::nullopt;
    } else if (key == "cwd") {
      if (cwd) return std::nullopt;
      cwd = read_cwd(e->second);
      if (!cwd) return std::nullopt;
    } else if (key == "env") {
      if (env) return std::nullopt;
      env = read_env(e->second);
      if (!env) return std::nullopt;
    }
  }
  if (!command) return std::nullopt;
  InputCommand out;
  out.command = std::move(*command);
  if (cwd) out.cwd = std::move(*cwd);
  if (env) out.env = std::move(*env);
  return InputTable{std::move(out)};
}

std::optional<InputTable> from_positions(Variant variant, const std::vector<InputValue>& items) {
  // items[0] is the tag; the fields follow in declaration order.
  const std::size_t fields = items.size() - 1;
  if (variant == Variant::File) {
    if (fields != 1) return std::nullopt;
    auto path = read_text(items[1]);
    if (!path) return std::nullopt;
    return InputTable{InputFile{std::move(*path)}};
  }
  if (fields < 1 || fields > 3) return std::nullopt;
  InputCommand out;
  auto command = read_command(items[1]);
  if (!command) return std::nullopt;
  out.command = std::move(*command);
  if (fields >= 2) {
    auto cwd = read_cwd(items[2]);
    if (!cwd) return std::nullopt;
    out.cwd = std::move(*cwd);
  }
  if (fields >= 3) {
    auto env = read_env(items[3]);
    if (!env) return std::nullopt;
    out.env = std::move(*env);
  }
  return InputTable{std::move(out)};
}

}  // namespace

std::optional<InputTable> read_input_table(const InputValue& value) {
  if (value.kind == Kind::Table) {
    const InputValue* tag = nullptr;
    Entries content;
    for (const auto& entry : value.entries) {
      if (entry.first == "type") {
        if (tag) return std::nullopt;
        tag = &entry.second;
      } else {
        content.push_back(&entry);
      }
    }
    if (!tag) return std::nullopt;
    auto variant = select_variant(*tag);
    if (!variant) return std::nullopt;
    return *variant == Variant::File ? file_from_entries(content) : command_from_entries(content);
  }
  if (value.kind == Kind::Array) {
    if (value.items.empty()) return std::nullopt;
    auto variant = select_variant(value.items[0]);
    if (!variant) return std::nullopt;
    return from_positions(*variant, value.items);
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
