#include "config/scaffold.h"

#include <string_view>

#include "config/file_io.h"
#include "config/load.h"
#include "json/json_value.h"
#include "json/writer.h"

namespace quillmere::config {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDedicatedSettings =
    "input = \"openapi.yaml\"\n"
    "\n"
    "[python]\n"
    "output = \"generated\"\n"
    "package_name = \"client\"\n";

constexpr std::string_view kPyprojectSettings =
    "\n"
    "[tool.quillmere]\n"
    "input = \"openapi.yaml\"\n"
    "\n"
    "[tool.quillmere.python]\n"
    "output = \"generated\"\n"
    "package_name = \"client\"\n";

constexpr std::string_view kFastapiComment =
    "\n"
    "# FastAPI appends the path and method to every operationId, giving names like\n"
    "# get_notification_notifications__notification_key__get. Uncomment to strip it.\n";

constexpr std::string_view kRuleLine = "# rules = [{ type = \"strip_fastapi_suffix\" }]\n";

std::string toml_scaffold(std::string_view settings, std::string_view key_prefix) {
  std::string out(settings);
  out += kFastapiComment;
  out += "# [";
  out += key_prefix;
  out += "operation_names]\n";
  out += kRuleLine;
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
  if (object->contains("quillmere")) {
    return CoreError::invalid_config(shown_path(path) + " already has an \"quillmere\" key");
  }
  json::Value::Object python;
  python.emplace("output", json::Value{std::string("generated")});
  python.emplace("package_name", json::Value{std::string("client")});
  json::Value::Object scaffold;
  scaffold.emplace("input", json::Value{std::string("openapi.yaml")});
  scaffold.emplace("python", json::Value{std::move(python)});
  object->emplace("quillmere", json::Value{std::move(scaffold)});
  // Numbers go back with the text they were read with, so no value in the
  // user's file changes.
  QM_TRY_VOID(replace_file(path, json::to_pretty(document) + "\n"));
  return path;
}

}  // namespace

std::string dedicated_scaffold() { return toml_scaffold(kDedicatedSettings, ""); }

std::string pyproject_scaffold() { return toml_scaffold(kPyprojectSettings, "tool.quillmere."); }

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
