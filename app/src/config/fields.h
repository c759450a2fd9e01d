#pragma once
// Each configuration record's fields, declared once, in declaration order:
// the key, the member it fills and what a missing key means.  The TOML and
// JSON readers (table and array forms, and their missing, duplicate and
// invalid-length messages), the reading of `input` tables, the
// configuration hash and the scaffolds all work from these lists, so a
// field is added, renamed or moved in one place.
#include <array>
#include <optional>
#include <concepts>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "config/messages.h"
#include "config/records.h"

namespace quillmere::config {

// One field: the key naming it and the member it fills.
template <class Record, class T>
struct Field {
  using value_type = T;
  std::string_view name;
  T Record::*member;
  Presence presence;
};

template <class Record, class T>
constexpr Field<Record, T> field(std::string_view name, T Record::*member, Presence presence) {
  return {name, member, presence};
}

// Specialised for every record below: its name in messages and its fields.
template <class Record>
struct RecordFields;

template <class T>
concept FieldRecord = requires {
  { RecordFields<T>::name } -> std::convertible_to<std::string_view>;
  RecordFields<T>::fields;
};

// The names of MethodNaming's values, in declaration order: what a
// configuration writes and what the configuration hash writes.
inline constexpr std::array<std::string_view, 3> kMethodNamingNames = {"snake_case", "camel_case", "preserve"};
static_assert(static_cast<std::size_t>(MethodNaming::Preserve) + 1 == kMethodNamingNames.size());

constexpr std::string_view method_naming_name(MethodNaming naming) {
  return kMethodNamingNames[static_cast<std::size_t>(naming)];
}

// The value named exactly `name`.
constexpr std::optional<MethodNaming> method_naming_named(std::string_view name) {
  for (std::size_t i = 0; i < kMethodNamingNames.size(); ++i) {
    if (name == kMethodNamingNames[i]) return static_cast<MethodNaming>(i);
  }
  return std::nullopt;
}

// The key of an `input` table whose value selects the table: the `tag` of
// InputFile or InputCommand.
inline constexpr std::string_view kInputTagKey = "type";

template <>
struct RecordFields<InputFile> {
  static constexpr std::string_view name = "InputFile";
  static constexpr std::string_view tag = "file";  // the `type` that selects it
  static constexpr auto fields = std::tuple{field("path", &InputFile::path, Presence::Required)};
};

template <>
struct RecordFields<InputCommand> {
  static constexpr std::string_view name = "InputCommand";
  static constexpr std::string_view tag = "command";
  static constexpr auto fields = std::tuple{
      field("command", &InputCommand::command, Presence::Required),
      field("cwd", &InputCommand::cwd, Presence::Defaulted),
      field("env", &InputCommand::env, Presence::Defaulted),
  };
};

template <>
struct RecordFields<RuleConfig> {
  static constexpr std::string_view name = "RuleConfig";
  static constexpr auto fields = std::tuple{
      field("type", &RuleConfig::type, Presence::Required),
      field("match", &RuleConfig::match, Presence::Defaulted),
      field("replace", &RuleConfig::replace, Presence::Defaulted),
      field("languages", &RuleConfig::languages, Presence::Defaulted),
  };
};

template <>
struct RecordFields<OperationNamesConfig> {
  static constexpr std::string_view name = "OperationNamesConfig";
  static constexpr auto fields = std::tuple{field("rules", &OperationNamesConfig::rules, Presence::Defaulted)};
};

template <>
struct RecordFields<PythonConfig> {
  static constexpr std::string_view name = "PythonConfig";
  static constexpr auto fields = std::tuple{
      field("output", &PythonConfig::output, Presence::Required),
      field("package_name", &PythonConfig::package_name, Presence::Required),
      field("method_naming", &PythonConfig::method_naming, Presence::Defaulted),
      field("emit_pyproject", &PythonConfig::emit_pyproject, Presence::Defaulted),
      field("emit_self_tests", &PythonConfig::emit_self_tests, Presence::Defaulted),
      field("post_emit_hook", &PythonConfig::post_emit_hook, Presence::Defaulted),
  };
};

template <>
struct RecordFields<TypeScriptConfig> {
  static constexpr std::string_view name = "TypeScriptConfig";
  static constexpr auto fields = std::tuple{
      field("output", &TypeScriptConfig::output, Presence::Required),
      field("package_name", &TypeScriptConfig::package_name, Presence::Required),
      field("method_naming", &TypeScriptConfig::method_naming, Presence::Defaulted),
      field("emit_package_json", &TypeScriptConfig::emit_package_json, Presence::Defaulted),
      field("emit_tsconfig", &TypeScriptConfig::emit_tsconfig, Presence::Defaulted),
      field("emit_self_tests", &TypeScriptConfig::emit_self_tests, Presence::Defaulted),
      field("emit_zod", &TypeScriptConfig::emit_zod, Presence::Defaulted),
      field("post_emit_hook", &TypeScriptConfig::post_emit_hook, Presence::Defaulted),
  };
};

template <>
struct RecordFields<Config> {
  static constexpr std::string_view name = "Config";
  static constexpr auto fields = std::tuple{
      field("input", &Config::input, Presence::Required),
      field("operation_names", &Config::operation_names, Presence::Defaulted),
      field("python", &Config::python, Presence::Optional),
      field("typescript", &Config::typescript, Presence::Optional),
  };
};

// The host records: where a Config sits in pyproject.toml and package.json.
template <>
struct RecordFields<ToolTable> {
  static constexpr std::string_view name = "ToolTable";
  static constexpr auto fields = std::tuple{field("quillmere", &ToolTable::quillmere, Presence::Optional)};
};

template <>
struct RecordFields<Pyproject> {
  static constexpr std::string_view name = "Pyproject";
  static constexpr auto fields = std::tuple{field("tool", &Pyproject::tool, Presence::Optional)};
};

template <>
struct RecordFields<PackageJson> {
  static constexpr std::string_view name = "PackageJson";
  static constexpr auto fields = std::tuple{field("quillmere", &PackageJson::quillmere, Presence::Optional)};
};

// The names and presences of a record's fields, for the messages.
template <FieldRecord Record>
inline constexpr auto kFieldSpecs = std::apply(
    [](const auto&... f) { return std::array<FieldSpec, sizeof...(f)>{FieldSpec{f.name, f.presence}...}; },
    RecordFields<Record>::fields);

template <FieldRecord Record>
inline constexpr RecordSpec kRecordSpec{RecordFields<Record>::name, kFieldSpecs<Record>};

// Calls `visit(field)` for each field in declaration order.
template <FieldRecord Record, class Visit>
constexpr void for_each_field(Visit&& visit) {
  std::apply([&](const auto&... f) { (visit(f), ...); }, RecordFields<Record>::fields);
}

// Calls `visit(field)` for the field at `index` (which must be below the
// field count) and returns what it returns.
template <FieldRecord Record, class Visit>
auto visit_field(std::size_t index, Visit&& visit) {
  constexpr auto& fields = RecordFields<Record>::fields;
  using Out = decltype(visit(std::get<0>(fields)));
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    Out out{};
    (void)((index == I && (out = visit(std::get<I>(fields)), true)) || ...);
    return out;
  }(std::make_index_sequence<std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>>{});
}

// The key of `member`, looked up in its record's fields.
template <FieldRecord Record, class T>
constexpr std::string_view key_of(T Record::*member) {
  std::string_view key;
  for_each_field<Record>([&](const auto& f) {
    if constexpr (std::is_same_v<decltype(f.member), T Record::*>) {
      if (f.member == member) key = f.name;
    }
  });
  return key;
}

// No two fields of a record share a key or a member, so a line copied in a
// table without its edit fails to compile instead of filling one member twice.
template <FieldRecord Record>
constexpr bool fields_are_distinct() {
  bool distinct = true;
  std::size_t i = 0;
  for_each_field<Record>([&](const auto& a) {
    std::size_t j = 0;
    for_each_field<Record>([&](const auto& b) {
      if (j++ <= i) return;
      if (a.name == b.name) distinct = false;
      if constexpr (std::is_same_v<decltype(a.member), decltype(b.member)>) {
        if (a.member == b.member) distinct = false;
      }
    });
    ++i;
  });
  return distinct;
}

static_assert(fields_are_distinct<InputFile>() && fields_are_distinct<InputCommand>() &&
              fields_are_distinct<RuleConfig>() && fields_are_distinct<OperationNamesConfig>() &&
              fields_are_distinct<PythonConfig>() && fields_are_distinct<TypeScriptConfig>() &&
              fields_are_distinct<Config>() && fields_are_distinct<ToolTable>() &&
              fields_are_distinct<Pyproject>() && fields_are_distinct<PackageJson>());

}  // namespace quillmere::config
