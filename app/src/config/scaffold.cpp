#include "config/scaffold.h"

#include <string_view>

#include "config/fields.h"
#include "config/file_io.h"
#include "config/load.h"
#include "json/json_value.h"
#include "json/writer.h"

namespace quillmere::config {
namespace {

namespace fs = std::filesystem;

// The scaffolds are written from the scaffold configuration, under the
// keys its fields are declared with.
template <FieldRecord Record, class T>
std::string key(T Record::*member) {
  return std::string(key_of(member));
}

// The scaffold's texts need no escapes.
std::string toml_string(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The TOML scaffold: the settings, then a commented-out rule.  `prefix` is
// the dotted path of the table holding the configuration ("" for
// quillmere.toml, "tool.quillmere." for pyproject.toml).
std::string toml_scaffold(const std::string& prefix) {
  const Config config = scaffold_config();
  const PythonConfig& python = *config.python;
  std::string out;
  if (!prefix.empty()) out += "\n[" + prefix.substr(0, prefix.size() - 1) + "]\n";
  out += key(&Config::input) + " = " + toml_string(std::get<std::string>(config.input.v)) + "\n";
  out += "\n[" + prefix + key(&Config::python) + "]\n";
  out += key(&PythonConfig::output) + " = " + toml_string(python.output) + "\n";
  out += key(&PythonConfig::package_name) + " = " + toml_string(python.package_name) + "\n";
  out +=
      "\n"
      "# FastAPI appends the path and method to every operationId, giving names like\n"
      "# get_notification_notifications__notification_key__get. Uncomment to strip it.\n";
  out += "# [" + prefix + key(&Config::operation_names) + "]\n";
  out += "# " + key(&OperationNamesConfig::rules) + " = [{ " + key(&RuleConfig::type) +
         " = \"strip_fastapi_suffix\" }]\n";
  return out;
}

Result<fs::path> init_dedicated(const fs::path& path) {
  if (path_exists(path)) return CoreError::invalid_config(shown_path(path) + " already exists");
  CreateOutcome outcome = QM_TRY(create_new_file(path, dedicated_scaffold()));
  if (outcome == CreateOutcome::AlreadyExists) {
    return CoreError::invalid_config(shown_path(path) + " already exists");
  }
  return path;
}

Result<fs::path> init_pyproject(const fs::path& path) {
  // A missing file starts out empty and is created.
  std::string content = QM_TRY(read_text_file_if_exists(path)).value_or(std::string());
  // An existing file must already read as a pyproject without a
  // configuration; a broken [tool.quillmere] table or a file that is not
  // TOML would keep the scaffold from ever loading.
  auto existing = QM_TRY(parse_pyproject_config(content));
  if (existing) return CoreError::invalid_config(shown_path(path) + " already has a [tool.quillmere] table");
  std::string result = content + pyproject_scaffold();
  // Appending can still clash with the existing text, as with a `tool`
  // written as an inline table; write only what reads back as the scaffold.
  auto check = parse_pyproject_config(result);
  if (!check.has_value() || !check->has_value() || **check != scaffold_config()) {
    std::string reason = "the result would not read back as the scaffold configuration";
    if (!check.has_value()) {
      const auto* inner = check.error().get_if<CoreError::InvalidConfig>();
      reason += ": " + (inner ? inner->message : check.error().display());
    }
    return CoreError::invalid_config("cannot add a [tool.quillmere] table to " + shown_path(path) + ": " + reason);
  }
  QM_TRY_VOID(replace_file(path, result));
  return path;
}

Result<fs::path> init_package_json(const fs::path& path) {
  std::string content = QM_TRY(read_text_file(path));
  auto parsed = json::parse_value(content);
  if (!parsed.has_value()) {
    return CoreError::invalid_config("invalid package.json: " + parsed.error().message);
  }
  json::Value document = std::move(parsed).value();
  auto* object = std::get_if<json::Value::Object>(&document.v);
  if (!object) return CoreError::invalid_config(shown_path(path) + " is not a JSON object");
  const std::string host_key = key(&PackageJson::quillmere);
  if (object->contains(host_key)) {
    return CoreError::invalid_config(shown_path(path) + " already has an \"" + host_key + "\" key");
  }
  const Config config = scaffold_config();
  json::Value::Object python;
  python.emplace(key(&PythonConfig::output), json::Value{config.python->output});
  python.emplace(key(&PythonConfig::package_name), json::Value{config.python->package_name});
  json::Value::Object scaffold;
  scaffold.emplace(key(&Config::input), json::Value{std::get<std::string>(config.input.v)});
  scaffold.emplace(key(&Config::python), json::Value{std::move(python)});
  object->emplace(host_key, json::Value{std::move(scaffold)});
  // Numbers go back with the text they were read with, so no value in the
  // user's file changes.
  QM_TRY_VOID(replace_file(path, json::to_pretty(document) + "\n"));
  return path;
}

}  // namespace

std::string dedicated_scaffold() { return toml_scaffold(""); }

std::string pyproject_scaffold() {
  return toml_scaffold(key(&Pyproject::tool) + "." + key(&ToolTable::quillmere) + ".");
}

Config scaffold_config() {
  Config config;
  config.input = Input{std::string("openapi.yaml")};
  PythonConfig python;
  python.output = "generated";
  python.package_name = "client";
  config.python = std::move(python);
  return config;
}

}  // namespace quillmere::config

namespace quillmere {

Result<std::filesystem::path> init_config(const std::optional<std::filesystem::path>& into) {
  if (!into) return config::init_dedicated("quillmere.toml");
  const std::filesystem::path name = into->filename();
  if (name == "package.json") return config::init_package_json(*into);
  if (name == "pyproject.toml") return config::init_pyproject(*into);
  return config::init_dedicated(*into);
}

}  // namespace quillmere
