#include "lib/config_hash.h"

#include <string_view>
#include <vector>

#include "quillmere/core/json_text.h"
#include "quillmere/core/overloaded.h"
#include "quillmere/core/sha256.h"

namespace quillmere {
namespace {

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

void write_compact_string_list(std::string& out, const std::vector<std::string>& items) {
  out += '[';
  bool first = true;
  for (const std::string& item : items) {
    if (!first) out += ',';
    first = false;
    append_json_string(out, item);
  }
  out += ']';
}

void write_compact_bool_field(Object& obj, std::string_view name, bool value) {
  obj.key(name);
  obj.out += value ? "true" : "false";
}

void write_compact_opt_string_field(Object& obj, std::string_view name, std::string_view value) {
  obj.key(name);
  append_json_string(obj.out, value);
}

void write_method_naming_field(Object& obj, MethodNaming naming) {
  obj.key("method_naming");
  switch (naming) {
    case MethodNaming::SnakeCase: obj.out += "\"snake_case\""; break;
    case MethodNaming::CamelCase: obj.out += "\"camel_case\""; break;
    case MethodNaming::Preserve: obj.out += "\"preserve\""; break;
  }
}

// An absent hook is left out, never written as null.
void write_post_emit_hook_field(Object& obj, const std::optional<std::vector<std::string>>& hook) {
  if (!hook) return;
  obj.key("post_emit_hook");
  write_compact_string_list(obj.out, *hook);
}

void write_input(std::string& out, const Input& input) {
  std::visit(Overloaded{
                 [&](const std::string& path) { append_json_string(out, path); },
                 [&](const InputTable& table) {
                   Object obj(out);
                   std::visit(Overloaded{
                                  [&](const InputFile& file) {
                                    write_compact_opt_string_field(obj, "type", "file");
                                    write_compact_opt_string_field(obj, "path", file.path);
                                  },
                                  [&](const InputCommand& command) {
                                    write_compact_opt_string_field(obj, "type", "command");
                                    obj.key("command");
                                    write_compact_string_list(out, command.command);
                                    if (command.cwd) write_compact_opt_string_field(obj, "cwd", *command.cwd);
                                    if (!command.env.empty()) {
                                      obj.key("env");
                                      Object env(out);
                                      for (const auto& [name, value] : command.env) {
                                        write_compact_opt_string_field(env, name, value);
                                      }
                                    }
                                  },
                              },
                              table);
                 },
             },
             input.v);
}

void write_rule(std::string& out, const RuleConfig& rule) {
  Object obj(out);
  write_compact_opt_string_field(obj, "type", rule.type);
  if (rule.match) write_compact_opt_string_field(obj, "match", *rule.match);
  if (rule.replace) write_compact_opt_string_field(obj, "replace", *rule.replace);
  obj.key("languages");
  write_compact_string_list(out, rule.languages);
}

void write_python(std::string& out, const PythonConfig& s) {
  Object obj(out);
  write_compact_opt_string_field(obj, "output", s.output);
  write_compact_opt_string_field(obj, "package_name", s.package_name);
  write_method_naming_field(obj, s.method_naming);
  write_compact_bool_field(obj, "emit_pyproject", s.emit_pyproject);
  write_compact_bool_field(obj, "emit_self_tests", s.emit_self_tests);
  write_post_emit_hook_field(obj, s.post_emit_hook);
}

void write_typescript(std::string& out, const TypeScriptConfig& s) {
  Object obj(out);
  write_compact_opt_string_field(obj, "output", s.output);
  write_compact_opt_string_field(obj, "package_name", s.package_name);
  write_method_naming_field(obj, s.method_naming);
  write_compact_bool_field(obj, "emit_package_json", s.emit_package_json);
  write_compact_bool_field(obj, "emit_tsconfig", s.emit_tsconfig);
  write_compact_bool_field(obj, "emit_self_tests", s.emit_self_tests);
  write_compact_bool_field(obj, "emit_zod", s.emit_zod);
  write_post_emit_hook_field(obj, s.post_emit_hook);
}

}  // namespace

std::string config_hash_text(const Config& config) {
  std::string out;
  {
    Object root(out);
    root.key("input");
    write_input(out, config.input);
    root.key("operation_names");
    {
      Object names(out);
      names.key("rules");
      out += '[';
      bool first = true;
      for (const RuleConfig& rule : config.operation_names.rules) {
        if (!first) out += ',';
        first = false;
        write_rule(out, rule);
      }
      out += ']';
    }
    root.key("python");
    if (config.python) {
      write_python(out, *config.python);
    } else {
      out += "null";
    }
    root.key("typescript");
    if (config.typescript) {
      write_typescript(out, *config.typescript);
    } else {
      out += "null";
    }
  }
  return out;
}

std::string config_hash(const Config& config) { return sha256_hex(config_hash_text(config)); }

}  // namespace quillmere
