#include "operations/api_module.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "quillmere/core/case.h"
#include "quillmere/core/file_name.h"
#include "quillmere/core/naming.h"
#include "quillmere/core/path_template.h"
#include "quillmere/core/python_syntax.h"

namespace quillmere::python {

namespace {

using NameSet = std::set<std::string, std::less<>>;

// A converted name (already in the form Python reads it, see
// py_identifier_text) made usable as a Python identifier: `fallback` for nothing,
// prefixed by it when it starts with a digit, "_" appended to a keyword (the
// convention for fields too).
std::string py_identifier_from(std::string converted, std::string_view fallback) {
  if (converted.empty()) return std::string(fallback);
  if (!py_is_identifier(converted)) {
    std::string prefixed = fmt::format("{}_{}", fallback, converted);
    return py_is_identifier(prefixed) ? prefixed : std::string(fallback);
  }
  if (is_keyword(converted)) converted += '_';
  return converted;
}

// The names a method's parameters must not take.  Few, so a list searched
// in order serves (a long one gets an index); the set unique_name reads is
// built only when a name is taken.
class TakenNames {
 public:
  bool contains(std::string_view name) const {
    if (!index_.empty()) return index_.contains(name);
    return std::find(names_.begin(), names_.end(), name) != names_.end();
  }
  void emplace(std::string_view name) {
    if (contains(name)) return;
    names_.emplace_back(name);  // a deque: earlier names stay where they are
    if (!index_.empty()) {
      index_.insert(names_.back());
    } else if (names_.size() > kIndexFrom) {
      for (const auto& n : names_) index_.insert(n);
    }
  }
  NameSet as_set() const { return NameSet(names_.begin(), names_.end()); }

 private:
  static constexpr std::size_t kIndexFrom = 32;
  std::deque<std::string> names_;
  std::unordered_set<std::string_view> index_;
};

// Every identifier-like word of a type text: the names a method's code
// evaluates when it passes the response type.
void add_type_words(std::string_view text, TakenNames& out) {
  std::size_t i = 0;
  const auto word_char = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || static_cast<unsigned char>(c) >= 0x80;
  };
  while (i < text.size()) {
    if (!word_char(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && word_char(text[end])) ++end;
    out.emplace(text.substr(i, end - i));
    i = end;
  }
}

// Path values whose str() is the text a server expects; any other type
// (booleans, date-times, enums, lists, ...) goes through the runtime's
// wire_text, or its path_text when the value may be a list or an object.
bool str_is_wire_text(std::string_view type_text) {
  return type_text == "str" || type_text == "int" || type_text == "float" ||
         type_text == "UUID" || type_text == "date";
}

// What is known of named schemas across the operations of one emission:
// whether a schema may hold a type the query looks for.
using SchemaAnswers = std::unordered_map<std::string_view, bool>;

// Whether some type a reference may hold passes `leaf`, looking through
// names, aliases, nullable kinds, unions and allOf parts.  Each named
// schema is looked at once; `known` keeps the answers for later calls
// (every schema a fruitless walk saw holds nothing the query looks for), so
// the operations of a document together look at each schema about once.
template <class Leaf>
bool may_hold(const ApiModel& model, const TypeRef& ref, SchemaAnswers& known, Leaf leaf) {
  std::vector<const TypeRef*> refs{&ref};
  std::vector<const TypeKind*> kinds;
  std::vector<std::string_view> seen;
  std::unordered_set<std::string_view> seen_set;
  const auto* start = std::get_if<NamedRef>(&ref.v);
  const auto found = [&] {
    if (start) known[start->name] = true;
    return true;
  };
  while (!refs.empty() || !kinds.empty()) {
    if (!refs.empty()) {
      const TypeRef* r = refs.back();
      refs.pop_back();
      if (const auto* named = std::get_if<NamedRef>(&r->v)) {
        if (auto it = known.find(named->name); it != known.end()) {
          if (it->second) return found();
          continue;
        }
        if (!seen_set.insert(named->name).second) continue;
        seen.push_back(named->name);
        const Schema* schema = model.schemas.find(named->name);
        if (!schema) return found();  // unknown: anything
        kinds.push_back(&schema->kind);
      } else if (const auto* inl = std::get_if<InlineRef>(&r->v)) {
        kinds.push_back(&inl->schema->kind);
      } else if (leaf(nullptr)) {
        return found();  // a generic instance: a model class
      }
      continue;
    }
    const TypeKind* k = kinds.back();
    kinds.pop_back();
    if (leaf(k)) return found();
    const auto push_all = [&](const std::vector<TypeRef>& all) {
      for (const TypeRef& r : all) refs.push_back(&r);
    };
    std::visit(Overloaded{
                   [&](const kind::Alias& a) { refs.push_back(&a.target); },
                   [&](const kind::Nullable& n) { kinds.push_back(&*n.inner); },
                   [&](const kind::OneOf& o) { push_all(o.variants); },
                   [&](const kind::AnyOf& a) { push_all(a.variants); },
                   [&](const kind::AllOf& a) { push_all(a.parts); },
                   [](const auto&) {},
               },
               k->v);
  }
  for (std::string_view name : seen) known.emplace(name, false);
  return false;
}

// Whether a path value may be a list or an object (sent in simple style by
// path_text).  nullptr stands for a generic model class.
bool may_be_structured(const ApiModel& model, const TypeRef& ref, SchemaAnswers& known) {
  return may_hold(model, ref, known, [](const TypeKind* k) {
    if (!k) return true;
    return std::visit(Overloaded{
                          [](const kind::Array&) { return true; },
                          [](const kind::Tuple&) { return true; },
                          [](const kind::Object&) { return true; },
                          [](const kind::Any&) { return true; },
                          [](const kind::TypeParam&) { return true; },
                          [](const kind::AllOf& a) { return a.parts.size() != 1; },
                          [](const kind::Enum& e) {
                            for (const auto& v : e.variants)
                              if (std::holds_alternative<JsonValue::Array>(v.value.v) ||
                                  std::holds_alternative<JsonValue::Object>(v.value.v))
                                return true;
                            return false;
                          },
                          [](const auto&) { return false; },
                      },
                      k->v);
  });
}

PyPathPlan plan_path(const Operation& op, const PyModelNames& names, SchemaAnswers& structured) {
  PyPathPlan plan;
  const auto& params = op.parameters.path;
  if (params.empty()) return plan;
  const ApiModel& model = names.model();
  plan.encodings.reserve(params.size());
  for (const Parameter& p : params) {
    if (str_is_wire_text(render_py_type_ref(names, p.schema, false).text)) plan.encodings.push_back(PyPathEncoding::Str);
    else if (may_be_structured(model, p.schema, structured)) plan.encodings.push_back(PyPathEncoding::PathText);
    else plan.encodings.push_back(PyPathEncoding::WireText);
  }
  // Every segment that holds a value is checked whatever the values' types:
  // nothing checks a value against its type at run time.
  const PathTemplate path = split_path_template(op.path, params);
  for (std::size_t s = 0; s < path.segments.size(); ++s) {
    const std::vector<PathPiece>& segment = path.segments[s];
    if (!holds_value(segment)) continue;
    const auto first = std::find_if(segment.begin(), segment.end(), [](const PathPiece& p) { return p.is_param(); });
    plan.checked.emplace_back(s, &params[first->param].name);
  }
  return plan;
}

std::string response_type_text(const Operation& op, const PyModelNames& names) {
  const auto& schema = op.responses.success.schema;
  return schema ? render_py_type_ref(names, *schema, false).text : std::string("None");
}

void append_param_dict(std::string& out, const std::vector<Parameter>& params,
                       const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i > 0) out += ", ";
    out += string_literal(params[i].name);
    out += ": ";
    out += names[i];
  }
}

// Query and header parameters after "*": required ones first, each kind
// keeping declaration order.  Pairs of (parameter, its Python name).
std::vector<std::pair<const Parameter*, const std::string*>> keyword_params(
    const Operation& op, const PyParamNames& names) {
  std::vector<std::pair<const Parameter*, const std::string*>> out;
  out.reserve(op.parameters.query.size() + op.parameters.header.size());
  for (const bool required : {true, false}) {
    for (std::size_t i = 0; i < op.parameters.query.size(); ++i)
      if (op.parameters.query[i].required == required) out.emplace_back(&op.parameters.query[i], &names.query[i]);
    for (std::size_t i = 0; i < op.parameters.header.size(); ++i)
      if (op.parameters.header[i].required == required) out.emplace_back(&op.parameters.header[i], &names.header[i]);
  }
  return out;
}

// The path as a Python expression: a plain literal without path parameters,
// else an f-string whose placeholders encode the parameters, passed through
// checked_path when a segment holds a value.  Literal text is that which
// split_path_template sends, escaped for the literal, so braces that name
// no path parameter and quotes reach the URL as written.
std::string path_expression(const Operation& op, const PyParamNames& names, const PyPathPlan& plan) {
  const auto& params = op.parameters.path;
  const PathTemplate path = split_path_template(op.path, params);
  if (params.empty()) return string_literal(literal_text(path));
  std::string out = plan.checked.empty() ? "f\"" : "checked_path(f\"";
  std::string literal;
  const auto append = [&](const PathPiece& piece) {
    if (!piece.is_param()) {
      literal += piece.text;
      return;
    }
    out += string_literal_body(literal, true);
    literal.clear();
    const std::string& name = names.path[piece.param];
    switch (plan.encodings[piece.param]) {
      case PyPathEncoding::Str: out += fmt::format("{{quote(str({}), safe='')}}", name); break;
      case PyPathEncoding::WireText: out += fmt::format("{{quote(wire_text({}), safe='')}}", name); break;
      case PyPathEncoding::PathText: out += fmt::format("{{path_text({})}}", name); break;
    }
  };
  for (std::size_t s = 0; s < path.segments.size(); ++s) {
    if (s) literal += '/';
    for (const PathPiece& piece : path.segments[s]) append(piece);
  }
  for (const auto* rest : {&path.query, &path.fragment})
    for (const PathPiece& piece : *rest) append(piece);
  out += string_literal_body(literal, true);
  out += '"';
  if (plan.checked.empty()) return out;
  out += ", {";
  for (std::size_t k = 0; k < plan.checked.size(); ++k) {
    if (k) out += ", ";
    out += std::to_string(plan.checked[k].first);
    out += ": ";
    out += string_literal(*plan.checked[k].second);
  }
  out += "})";
  return out;
}

// The identifier each wire name converts to, remembered across the
// operations of one emission (the same parameters recur on many of them).
using ParamIdentifiers = std::unordered_map<std::string_view, std::string>;
PyParamNames param_names(const Operation& op, const PyModelNames& model_names, const PyPathPlan& plan,
                         ParamIdentifiers* memo);

}  // namespace

std::string py_api_module_name(std::string_view group) {
  std::string name = py_identifier_from(py_snake_name(group), "tag");
  if (py_is_pytest_plugin_module(name)) name += "_";
  // The module's file name must fit the file system, as model modules' do.
  return bounded_file_stem(name, '_');
}

std::string py_api_class_name(std::string_view group) {
  std::string name = py_camel_name(group) + "Api";
  if (py_is_identifier(name) && name != "Api") return name;
  return py_camel_name(py_api_module_name(group)) + "Api";
}

std::vector<PyTagGroup> group_operations_by_tag(const ApiModel& model,
                                               const PyModelNames& names) {
  std::vector<PyTagGroup> groups;
  std::unordered_map<std::string, std::size_t> by_module;
  // API classes share a module with the model classes it imports, and a
  // package with the other API classes: none may take another's name.  The
  // set of all those names is built when an API class name is first taken.
  NameSet taken;
  bool taken_built = false;
  std::unordered_set<std::string> api_classes;
  const auto is_taken = [&](const std::string& class_name) {
    if (taken_built) return taken.contains(class_name);
    return names.has_class(class_name) || api_classes.contains(class_name);
  };
  // Operations repeat their tags: each tag is converted once.
  std::unordered_map<std::string_view, std::size_t> by_tag;
  for (const Operation& op : model.operations) {
    const std::string_view tag = op.tags.empty() ? std::string_view("default") : std::string_view(op.tags.front());
    auto known = by_tag.find(tag);
    if (known == by_tag.end()) {
      std::string module = py_api_module_name(tag);
      auto [it, inserted] = by_module.emplace(module, groups.size());
      if (inserted) {
        std::string class_name = py_api_class_name(tag);
        if (is_taken(class_name)) {
          if (!taken_built) {
            for (std::size_t i = 0; i < model.schemas.size(); ++i) taken.insert(names.entry_at(i).class_name);
            taken.insert(api_classes.begin(), api_classes.end());
            taken_built = true;
          }
          class_name = unique_name(std::move(class_name), taken);
        }
        if (taken_built) taken.insert(class_name);
        else api_classes.insert(class_name);
        groups.push_back(PyTagGroup{std::string(tag), std::move(module), std::move(class_name), {}, {}});
      }
      known = by_tag.emplace(tag, it->second).first;
    }
    groups[known->second].operations.push_back(&op);
  }
  return groups;
}

void name_py_operations(std::vector<PyTagGroup>& groups, const PythonOptions& options,
                        const PyModelNames& names) {
  ParamIdentifiers memo;
  SchemaAnswers structured;
  for (PyTagGroup& group : groups) {
    group.names.clear();
    group.names.reserve(group.operations.size());
    for (const Operation* op : group.operations) {
      PyPathPlan path = plan_path(*op, names, structured);
      PyParamNames params = param_names(*op, names, path, &memo);
      group.names.push_back(PyOperationNames{py_method_name(*op, options), std::move(params), std::move(path)});
    }
  }
}

const PyOperationNames& py_operation_names_at(const PyTagGroup& group, std::size_t i,
                                              const PythonOptions& options,
                                              const PyModelNames& names,
                                              PyOperationNames& scratch) {
  if (group.names.size() == group.operations.size()) return group.names[i];
  const Operation& op = *group.operations[i];
  SchemaAnswers structured;
  PyPathPlan path = plan_path(op, names, structured);
  PyParamNames params = param_names(op, names, path, nullptr);
  scratch = PyOperationNames{py_method_name(op, options), std::move(params), std::move(path)};
  return scratch;
}

Result<std::string> py_method_name(const Operation& op, const PythonOptions& options) {
  std::string name =
      QM_TRY(operation_name(op, options.rules, Language::Python, options.method_naming));
  return py_identifier_from(py_identifier_text(name), "op");
}

namespace {

PyParamNames param_names(const Operation& op, const PyModelNames& model_names, const PyPathPlan& plan,
                         ParamIdentifiers* memo) {
  // Names the method's own code uses: a parameter must not hide them.
  if (op.responses.success.schema) py_prefetch_type(*op.responses.success.schema);
  for (const Parameter& p : op.parameters.path) py_prefetch_type(p.schema);
  TakenNames taken;
  taken.emplace("self");
  add_type_words(response_type_text(op, model_names), taken);
  if (!op.parameters.path.empty()) {
    taken.emplace("quote");
    taken.emplace("str");
    if (plan.uses(PyPathEncoding::WireText)) taken.emplace("wire_text");
    if (plan.uses(PyPathEncoding::PathText)) taken.emplace("path_text");
    if (!plan.checked.empty()) taken.emplace("checked_path");
  }
  if (op.request_body) {
    taken.emplace("body");
    taken.emplace("encode");
  }
  const auto name_all = [&](const std::vector<Parameter>& params) {
    std::vector<std::string> out;
    out.reserve(params.size());
    for (const Parameter& p : params) {
      std::string name;
      if (memo) {
        auto it = memo->find(p.name);
        if (it == memo->end())
          it = memo->emplace(p.name, py_identifier_from(model_names.snake_name(p.name), "param")).first;
        name = it->second;
      } else {
        name = py_identifier_from(model_names.snake_name(p.name), "param");
      }
      if (taken.contains(name)) name = unique_name(std::move(name), taken.as_set());
      taken.emplace(name);
      out.push_back(std::move(name));
    }
    return out;
  };
  PyParamNames names;
  names.path = name_all(op.parameters.path);
  names.query = name_all(op.parameters.query);
  names.header = name_all(op.parameters.header);
  return names;
}

}  // namespace

bool PyPathPlan::uses(PyPathEncoding e) const {
  return std::find(encodings.begin(), encodings.end(), e) != encodings.end();
}

PyParamNames py_param_names(const Operation& op, const PyModelNames& model_names) {
  SchemaAnswers structured;
  return param_names(op, model_names, plan_path(op, model_names, structured), nullptr);
}

std::vector<std::string> py_signature_names(const Operation& op,
                                            const PyModelNames& model_names) {
  const PyParamNames names = py_param_names(op, model_names);
  const std::vector<std::string_view> views = py_signature_name_views(op, names);
  return std::vector<std::string>(views.begin(), views.end());
}

std::vector<std::string_view> py_signature_name_views(const Operation& op, const PyParamNames& names) {
  std::vector<std::string_view> out;
  out.reserve(2 + names.path.size() + names.query.size() + names.header.size());
  out.emplace_back("self");
  out.insert(out.end(), names.path.begin(), names.path.end());
  if (op.request_body) out.emplace_back("body");
  for (const auto& [param, name] : keyword_params(op, names)) out.emplace_back(*name);
  return out;
}

std::optional<std::string> render_py_param_dict(const std::vector<Parameter>& params,
                                                const std::vector<std::string>& names) {
  if (params.empty()) return std::nullopt;
  std::string out;
  append_param_dict(out, params, names);
  return out;
}

Result<GeneratedFile> render_py_api_module(const PyTagGroup& group, std::string_view banner,
                                           const PythonOptions& options,
                                           const PyModelNames& model_names) {
  NameSet defined;
  PyImports imports;
  std::string body;
  // What the module imports from the runtime's _serde.
  NameSet serde;
  PyOperationNames scratch;
  for (std::size_t op_index = 0; op_index < group.operations.size(); ++op_index) {
    const Operation& op = *group.operations[op_index];
    const PyOperationNames& op_names = py_operation_names_at(group, op_index, options, model_names, scratch);
    if (!op_names.method) return op_names.method.error();
    const std::string& name = *op_names.method;
    if (!defined.insert(name).second) {
      return CoreError::invalid_config(fmt::format(
          "operation-name collision in api/{}.py: {}() defined more than once", group.module,
          name));
    }
    const PyParamNames& names = op_names.params;
    for (const auto* params : {&op.parameters.path, &op.parameters.query, &op.parameters.header})
      for (const Parameter& p : *params) py_prefetch_type(p.schema);
    if (op.request_body) py_prefetch_type(op.request_body->schema);
    if (op.responses.success.schema) py_prefetch_type(*op.responses.success.schema);
    const auto typed = [&](const TypeRef& ref) {
      std::string text;
      append_py_type_ref(model_names, ref, false, text, imports);
      return text;
    };

    // The signature: self, the path parameters, body, then "*" and the
    // query and header parameters.
    body += "\n    async def ";
    body += name;
    body += "(self";
    const PyPathPlan& plan = op_names.path;
    for (std::size_t i = 0; i < op.parameters.path.size(); ++i) {
      const std::string t = typed(op.parameters.path[i].schema);
      body += ", ";
      body += names.path[i];
      body += ": ";
      body += t;
    }
    if (op.request_body) {
      serde.emplace("encode");
      body += ", body: ";
      body += typed(op.request_body->schema);
    }
    const auto keyword = keyword_params(op, names);
    if (!keyword.empty()) body += ", *";
    for (const auto& [param, pname] : keyword) {
      const std::string t = typed(param->schema);
      body += ", ";
      body += *pname;
      body += ": ";
      body += t;
      if (param->required) continue;
      // A type that is None at run time (N: TypeAlias = None) takes no
      // second None.
      body += py_admits_none(t) || model_names.only_none(param->schema) ? " = None" : " | None = None";
    }
    const auto& success = op.responses.success.schema;
    const std::string returns = success ? typed(*success) : std::string("None");
    // A documented success without a body comes back as None.
    const bool may_be_empty = success_may_have_no_body(op);
    body += ") -> ";
    body += returns;
    if (may_be_empty && !py_admits_none(returns) && !(success && model_names.only_none(*success))) body += " | None";
    body += ":\n";
    if (plan.uses(PyPathEncoding::Str) || plan.uses(PyPathEncoding::WireText))
      py_imports_add(imports, "urllib.parse", "quote");
    if (plan.uses(PyPathEncoding::WireText)) serde.emplace("wire_text");
    if (plan.uses(PyPathEncoding::PathText)) serde.emplace("path_text");
    if (!plan.checked.empty()) serde.emplace("checked_path");

    body += "        \"\"\"";
    body += op.summary ? docstring_text(*op.summary) : name;
    body += ".\n\n        ";
    body += banner;
    body += "\n        \"\"\"\n";
    body += "        return await self._client._request(\n";
    body += "            \"";
    body += http_method_json(op.method);
    body += "\",\n            ";
    body += path_expression(op, names, plan);
    body += ",\n";
    if (!op.parameters.query.empty()) {
      body += "            params={";
      append_param_dict(body, op.parameters.query, names.query);
      body += "},\n";
    }
    if (!op.parameters.header.empty()) {
      body += "            headers={";
      append_param_dict(body, op.parameters.header, names.header);
      body += "},\n";
    }
    if (op.request_body) {
      body += "            json_body=encode(body),\n";
      // None given for a required body that may be null is the body null,
      // which json_body=None would leave out.
      if (op.request_body->required && model_names.admits_none(op.request_body->schema))
        body += "            null_body=True,\n";
    }
    body += "            response_type=";
    body += returns;
    body += ",\n";
    if (may_be_empty) body += "            none_if_empty=True,\n";
    body += "        )\n";
  }
  py_imports_add(imports, "typing", "TYPE_CHECKING");

  std::vector<std::string> lines = {"from __future__ import annotations"};
  for (std::string& line : render_py_imports(imports)) lines.push_back(std::move(line));
  if (!serde.empty()) lines.push_back(fmt::format("from .._serde import {}", fmt::join(serde, ", ")));
  lines.emplace_back("if TYPE_CHECKING:");
  // Model class names never take the name Client (a schema named Client is
  // ClientModel), so this import hides nothing.
  lines.emplace_back("    from .._client import Client");
  for (const std::string& model_class : imports.model_names)
    lines.push_back(fmt::format("from ..models.{} import {}",
                                model_names.module_of_class(model_class), model_class));

  std::string text = fmt::format("{}", fmt::join(lines, "\n"));
  text += fmt::format("\n\nclass {}:\n    def __init__(self, client: Client) -> None:\n"
                      "        self._client = client\n",
                      group.class_name);
  text += body;
  return GeneratedFile{fmt::format("api/{}.py", group.module), std::move(text)};
}

}  // namespace quillmere::python
