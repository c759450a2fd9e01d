/*
 * Renders one TypeScript module per tag group: a class that holds a Client and has one async
 * method per operation, each calling client._request with the HTTP method, a path expression and
 * an options object of query, headers and body. render_method writes each method and fills a
 * TsImports shared across the module, and render_ts_api_module turns that into import lines ahead
 * of the class, so every method has to be rendered before the header is written. ts_operation_args
 * fixes the names that path arguments and params members take, and the signature,
 * render_path_template and the request objects all read those names by index. The type-name
 * walkers list the model types a module imports without writing any text, so tag grouping can keep
 * class names clear of them.
 */
#include "operations/api_module.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "quillmere/core/case.h"
#include "quillmere/core/naming.h"
#include "quillmere/core/overloaded.h"
#include "quillmere/core/path_template.h"
#include "quillmere/core/typescript_syntax.h"
#include "types/value_fit.h"

namespace quillmere::ts {

namespace {

using NameSet = std::set<std::string, std::less<>>;
using NameViews = std::unordered_set<std::string_view>;

std::string_view method_literal(HttpMethod method) { return http_method_json(method); }

// The schema a validated response is parsed with: a named success schema,
// when zod is on.  A generic envelope named without arguments has a factory,
// not a schema constant, so it is not validated.
const NamedRef* validated_schema(const Operation& op, const TypeScriptOptions& options,
                                 const TsNames& names) {
  // Validation needs zod on and a success schema. An operation without a success schema has
  // nothing to parse.
  if (!options.emit_zod || !op.responses.success.schema) return nullptr;
  // Only a NamedRef success schema has a schema constant. Inline schemas and type instances return
  // null here, so their responses are typed but not validated.
  const NamedRef* named = std::get_if<NamedRef>(&op.responses.success.schema->v);
  if (named == nullptr) return nullptr;
  const Schema* schema = names.model().schemas.find(named->name);
  // Only a schema the model holds with type parameters is refused. A name the model's schemas do
  // not hold still passes through as validated.
  if (schema != nullptr && !schema->type_params.empty()) return nullptr;
  return named;
}

// Puts the separator only between parts: {"a", "b"} with ", " gives "a, b", and an empty vector
// gives "".
std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

std::string path_argument_name(std::string_view wire_name) {
  // A reserved word such as "class" becomes "class_" at once. Any other name goes through
  // ts_identifier_from, which keeps an identifier, strips other characters and falls back to
  // "param" when nothing is left.
  std::string name = to_lower_camel_case(wire_name);
  if (typescript::is_reserved_word(name)) return name + "_";
  return ts_identifier_from(name, "_", "param");
}

// render_param_access, appended.
void append_param_access(std::string& out, std::string_view name, std::string_view member,
                         bool required) {
  // A plain "__proto__" key in an object literal would set the literal's prototype instead of
  // adding an entry, so this key is written as a computed one.
  if (name == "__proto__") {
    out += "[\"__proto__\"]";
  } else {
    out += ts_property_key(name);
  }
  out += ": ";
  const auto access = [&] {
    // Identifier members use dot access, for example params.limit. Any other member is read by a
    // quoted key, for example params["X-Trace"].
    if (typescript::is_ascii_identifier_name(member)) {  // ts_property_key(member) == member
      out += "params.";
      out += member;
    } else {
      out += "params[";
      out += ts_property_key(member);
      out += ']';
    }
  };
  // An absent member would read what every object inherits under its name
  // (a function, or Object.prototype), which would then be sent.
  if (is_inherited_member_name(member) && (!required || member == "__proto__")) {
    out += "Object.hasOwn(params, ";
    out += ts_string_literal(member);
    out += ") ? ";
    access();
    out += " : undefined";
  } else {
    access();
  }
}

// The entries of render_request_objects joined with ", ".
void append_request_objects(std::string& out, const Operation& op, const TsOperationArgs& args) {
  // start marks where this call's text begins, so ", " goes only between entries written here,
  // even when out already held text. With query and body present the text is "query: { ... },
  // body".
  const std::size_t start = out.size();
  const auto object = [&](std::string_view label, const std::vector<Parameter>& params,
                          const std::vector<std::string>& members) {
    if (out.size() != start) out += ", ";
    out += label;
    out += ": { ";
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (i) out += ", ";
      append_param_access(out, params[i].name, members[i], params[i].required);
    }
    out += " }";
  };
  if (!op.parameters.query.empty()) object("query", op.parameters.query, args.query);
  if (!op.parameters.header.empty()) object("headers", op.parameters.header, args.header);
  // The body goes in shorthand form, since the method's own parameter is named body.
  if (op.request_body) out += out.size() != start ? ", body" : "body";
}


// One method of the class, appended to `out`, with what it imports added to
// `imports` in the order of its signature (path, body, query, header
// parameters, then the result).
Status render_method(const Operation& op, const TsTagGroup& group, std::string_view banner,
                           const TypeScriptOptions& options, const TsNames& names,
                           const TsMethodNames& methods, NameSet& defined, TsImports& imports,
                           std::string& out) {
  // A failing operation-name rule ends the whole module with its error.
  std::string name = QM_TRY(methods.of(op));
  // defined holds the names used in this module only, so two operations of one group with the same
  // method name fail the module.
  if (!defined.insert(name).second) {
    return unexpected(CoreError::invalid_config("operation-name collision in api/" + group.file +
                                                ".ts: " + name + "() defined more than once"));
  }

  const NamedRef* validated = validated_schema(op, options, names);
  // Whether the method validates its response changes which names the path arguments must avoid
  // (data, parseResponse).
  const TsOperationArgs args = ts_operation_args(op, validated != nullptr);

  std::string parameters;
  // Puts ", " before every parameter except the first.
  const auto next_parameter = [&] {
    if (!parameters.empty()) parameters += ", ";
  };
  // Path arguments come first, in path order. args.path is indexed the same way as
  // op.parameters.path.
  for (std::size_t i = 0; i < op.parameters.path.size(); ++i) {
    next_parameter();
    parameters += args.path[i];
    parameters += ": ";
    append_ts_type_ref(parameters, imports, op.parameters.path[i].schema, names);
  }
  if (op.request_body) {
    next_parameter();
    parameters += "body: ";
    // What the body's schema accepts: members with a default may be left
    // out (the server applies the default).
    append_ts_input_type_ref(parameters, imports, op.request_body->schema, names);
  }
  // Query and header parameters share one params object, query members first, named by args.query
  // and args.header.
  if (!op.parameters.query.empty() || !op.parameters.header.empty()) {
    next_parameter();
    parameters += "params: { ";
    bool any_required = false;
    bool first = true;
    const auto add_members = [&](const std::vector<Parameter>& params,
                                 const std::vector<std::string>& member_names) {
      for (std::size_t i = 0; i < params.size(); ++i) {
        if (!first) parameters += "; ";
        first = false;
        any_required = any_required || params[i].required;
        parameters += ts_property_key(member_names[i]);
        parameters += params[i].required ? ": " : "?: ";
        append_ts_type_ref(parameters, imports, params[i].schema, names);
      }
    };
    add_members(op.parameters.query, args.query);
    add_members(op.parameters.header, args.header);
    parameters += " }";
    // When every member is optional, params defaults to {} and callers may omit it. A single
    // required member keeps it mandatory.
    if (!any_required) parameters += " = {}";
  }

  std::string result;
  // The success schema's type, or "void" when there is no success schema.
  if (op.responses.success.schema)
    append_ts_type_ref(result, imports, *op.responses.success.schema, names);
  else
    result = "void";
  // A documented success without content resolves to undefined.
  const bool may_be_empty = success_may_have_no_body(op);
  // For example "User" becomes "User | undefined".
  if (may_be_empty) result += " | undefined";
  const std::string* constant = nullptr;
  // The schema constant is imported from its file stem. insert_or_assign keeps one import per
  // constant even when several methods validate with it.
  if (validated) {
    const TsSchemaNames& schema = names.of(validated->name);
    constant = &schema.schema_const;
    imports.schemas.insert_or_assign(schema.schema_const, schema.file_stem);
    imports.uses_parse_response = true;
  }

  // call holds the argument list and the statement end, for example ("GET", `/users/${...}`, {
  // query: { ... } });
  std::string call = "(\"";
  call += method_literal(op.method);
  call += "\", ";
  call += render_path_template(op, args.path, names.model(), imports);
  std::string request_objects;
  append_request_objects(request_objects, op, args);
  // The options object is left out entirely when there is no query, header or body.
  if (!request_objects.empty()) {
    call += ", { ";
    call += request_objects;
    call += " }";
  }
  call += ");\n";

  // The doc text comes from the document: it must not close the comment.
  out += "  /**\n   * ";
  // The summary is used if present, otherwise the method name. A "." follows it, then a blank doc
  // line and the banner.
  out += typescript::block_comment_text(op.summary ? *op.summary : name);
  out += ".\n   *\n   * ";
  out += banner;
  out += "\n   */\n  async ";
  out += name;
  out += '(';
  out += parameters;
  out += "): Promise<";
  out += result;
  out += "> {\n";
  // A validated method requests unknown data and returns parseResponse of it with the schema
  // constant. Any other method passes the result type straight to _request.
  if (constant != nullptr) {
    out += "    const data = await this.client._request<unknown>";
    out += call;
    // An empty body is no value to validate.
    out += may_be_empty ? "    return data === undefined ? undefined : parseResponse(" : "    return parseResponse(";
    out += *constant;
    out += ", data);\n";
  } else {
    out += "    return this.client._request<";
    out += result;
    out += '>';
    out += call;
  }
  out += "  }\n";
  return {};
}

}  // namespace

Result<std::string> ts_method_name(const Operation& op, const TypeScriptOptions& options) {
  // A failing naming rule is passed on through QM_TRY.
  std::string name =
      QM_TRY(operation_name(op, options.rules, Language::Typescript, options.method_naming));
  // These two names would clash with the class's client field and its constructor, so they get "_"
  // appended directly.
  if (name == "client" || name == "constructor") return name + "_";
  // Any other name is kept if it is an identifier. Otherwise it is stripped, prefixed with "_"
  // when it cannot start one, or replaced by "operation" when nothing is left.
  return ts_identifier_from(name, "_", "operation");
}

Result<std::string> TsMethodNames::of(const Operation& op) const {
  const Operation* first = operations_->data();
  // The cache slot is the operation's offset in the vector the cache was built with. An operation
  // at an address outside that vector is named afresh on every call and never cached.
  if (&op < first || &op >= first + operations_->size()) return ts_method_name(op, *options_);
  std::optional<std::string>& name = names_[static_cast<std::size_t>(&op - first)];
  // Only a successful name is stored. An error leaves the slot empty, so a later call tries again.
  // names_ is mutable so that this const method can fill it.
  if (!name) name = QM_TRY(ts_method_name(op, *options_));
  return *name;
}

TsOperationTypes render_operation_types(const Operation& op, const TsNames& names) {
  // Uses the same order and the same input type for the body as render_method, but each type
  // carries its own imports instead of a module's shared TsImports.
  TsOperationTypes types;
  for (const Parameter& p : op.parameters.path) types.path.push_back(render_ts_type_ref(p.schema, names));
  if (op.request_body) {
    types.body.emplace();
    append_ts_input_type_ref(types.body->text, types.body->imports, op.request_body->schema, names);
  }
  for (const Parameter& p : op.parameters.query) types.query.push_back(render_ts_type_ref(p.schema, names));
  for (const Parameter& p : op.parameters.header) {
    types.header.push_back(render_ts_type_ref(p.schema, names));
  }
  if (op.responses.success.schema) {
    types.result = render_ts_type_ref(*op.responses.success.schema, names);
  } else {
    // "void" needs no imports.
    types.result.text = "void";
  }
  return types;
}

namespace {

// The model types a type text imports, without writing the text: every
// named schema and instance target the reference reaches through inline
// schemas, as render_ts_type_ref imports them.
void add_kind_type_names(const TypeKind& kind, const TsNames& names, NameViews& out);

void add_type_names(const TypeRef& ref, const TsNames& names, NameViews& out) {
  // A named reference and an instance target add their type names. Inline schemas are walked for
  // the references they hold. The inserted views point into names, so they are valid only while
  // names lives.
  if (const auto* named = std::get_if<NamedRef>(&ref.v)) {
    out.insert(names.of(named->name).type_name);
  } else if (const auto* inl = std::get_if<InlineRef>(&ref.v)) {
    add_kind_type_names(inl->schema->kind, names, out);
  } else if (const auto* instance = std::get_if<TypeInstance>(&ref.v)) {
    out.insert(names.of(instance->target).type_name);
    for (const auto& [param, arg] : instance->args) add_type_names(arg, names, out);
  }
}

void add_kind_type_names(const TypeKind& kind, const TsNames& names, NameViews& out) {
  // Kinds not matched below (scalars, enums and so on) hold no references and add nothing.
  const auto all = [&](const std::vector<TypeRef>& refs) {
    for (const TypeRef& r : refs) add_type_names(r, names, out);
  };
  if (const auto* k = kind.get_if<kind::Array>()) {
    add_type_names(k->items, names, out);
  } else if (const auto* k = kind.get_if<kind::Object>()) {
    for (const auto& [name, property] : k->properties) add_type_names(property.schema, names, out);
    if (const auto* s = std::get_if<AdditionalProperties::Schema>(&k->additional.v))
      add_type_names(s->schema, names, out);
  } else if (const auto* k = kind.get_if<kind::OneOf>()) {
    all(k->variants);
  } else if (const auto* k = kind.get_if<kind::AnyOf>()) {
    all(k->variants);
  } else if (const auto* k = kind.get_if<kind::AllOf>()) {
    all(k->parts);
  } else if (const auto* k = kind.get_if<kind::Alias>()) {
    add_type_names(k->target, names, out);
  } else if (const auto* k = kind.get_if<kind::Nullable>()) {
    // The nullable's inner kind is walked directly, since it is a kind rather than a reference.
    add_kind_type_names(*k->inner, names, out);
  } else if (const auto* k = kind.get_if<kind::Tuple>()) {
    all(k->items);
  }
}

}  // namespace

NameViews module_type_name_views(const std::vector<const Operation*>& operations,
                                 const TsNames& names) {
  NameViews out;
  // Visits the same five places a method signature draws types from: path, body, query, header and
  // success.
  for (const Operation* op : operations) {
    for (const Parameter& p : op->parameters.path) add_type_names(p.schema, names, out);
    if (op->request_body) add_type_names(op->request_body->schema, names, out);
    for (const Parameter& p : op->parameters.query) add_type_names(p.schema, names, out);
    for (const Parameter& p : op->parameters.header) add_type_names(p.schema, names, out);
    if (op->responses.success.schema) add_type_names(*op->responses.success.schema, names, out);
  }
  return out;
}

NameSet module_type_names(const std::vector<const Operation*>& operations, const TsNames& names) {
  const NameViews views = module_type_name_views(operations, names);
  // Copies the views into an ordered set that owns its strings and does not depend on names
  // living.
  return NameSet(views.begin(), views.end());
}

namespace {

// unique_name among a few taken names, kept in a list: the set unique_name
// takes is built only when the name is taken.
std::string unique_among(std::string name, const std::vector<std::string_view>& taken) {
  // The common case, a free name, is a linear scan with no set built.
  if (std::find(taken.begin(), taken.end(), name) == taken.end()) return name;
  const NameSet set(taken.begin(), taken.end());
  return unique_name(std::move(name), set);
}

}  // namespace

TsOperationArgs ts_operation_args(const Operation& op, bool validated) {
  TsOperationArgs args;
  // Names the method's parameter list and body use besides the path
  // arguments, then the path arguments themselves.
  std::vector<std::string_view> taken = {"String", "encodeURIComponent"};
  if (op.request_body) taken.push_back("body");
  // "params" is taken only when a params object exists, matching render_method's signature.
  if (!op.parameters.query.empty() || !op.parameters.header.empty()) taken.push_back("params");
  if (validated) {
    taken.push_back("data");
    taken.push_back("parseResponse");
  }
  args.path.reserve(op.parameters.path.size());
  for (const Parameter& p : op.parameters.path) {
    args.path.push_back(unique_among(path_argument_name(p.name), taken));
    taken.push_back(args.path.back());  // args.path has its room reserved: views stay valid
  }

  // One set covers both query and header members, so a header with the same wire name as a query
  // parameter gets a distinct member from unique_name.
  NameSet members;
  const auto add_members = [&](const std::vector<Parameter>& params, std::vector<std::string>& out) {
    for (const Parameter& p : params) {
      std::string member =
          unique_name(!p.required && is_ts_object_member_name(p.name) ? p.name + "_" : p.name, members);
      members.insert(member);
      out.push_back(std::move(member));
    }
  };
  add_members(op.parameters.query, args.query);
  add_members(op.parameters.header, args.header);
  return args;
}

namespace {

// Whether a value of a type may be a list or an object (or a value of a
// type unknown here), asked of its kind.
bool kind_may_be_structured(const TypeKind& kind, const ApiModel& model, NameViews& seen);

bool ref_may_be_structured(const TypeRef& type, const ApiModel& model, NameViews& seen) {
  if (const auto* named = std::get_if<NamedRef>(&type.v)) {
    // seen stops recursion through self-referring schemas. A name met a second time answers false
    // and leaves the decision to its first visit.
    if (!seen.insert(named->name).second) return false;
    const Schema* schema = model.schemas.find(named->name);
    // A name the model does not hold counts as possibly structured.
    if (schema == nullptr) return true;
    return kind_may_be_structured(schema->kind, model, seen);
  }
  if (const auto* inl = std::get_if<InlineRef>(&type.v)) return kind_may_be_structured(inl->schema->kind, model, seen);
  // Neither a NamedRef nor an InlineRef, so the type is treated as structured.
  return true;  // an instance of an envelope
}

bool kind_may_be_structured(const TypeKind& kind, const ApiModel& model, NameViews& seen) {
  const auto any_of = [&](const std::vector<TypeRef>& refs) {
    for (const TypeRef& r : refs)
      if (ref_may_be_structured(r, model, seen)) return true;
    return false;
  };
  return std::visit(
      Overloaded{
          [](const kind::Bool&) { return false; },
          [](const kind::Integer&) { return false; },
          [](const kind::Number&) { return false; },
          [](const kind::String&) { return false; },
          [](const kind::Null&) { return false; },
          [](const kind::Never&) { return false; },
          [](const kind::Enum& e) {
            // An enum is structured only when some variant's value is a JSON array or object.
            for (const EnumVariant& v : e.variants) {
              if (std::holds_alternative<JsonValue::Array>(v.value.v) ||
                  std::holds_alternative<JsonValue::Object>(v.value.v))
                return true;
            }
            return false;
          },
          [](const kind::Array&) { return true; },
          [](const kind::Object&) { return true; },
          [](const kind::Tuple&) { return true; },
          [](const kind::Any&) { return true; },
          [](const kind::TypeParam&) { return true; },
          [&](const kind::OneOf& o) { return any_of(o.variants); },
          [&](const kind::AnyOf& o) { return any_of(o.variants); },
          [&](const kind::AllOf& o) { return any_of(o.parts); },
          [&](const kind::Alias& a) { return ref_may_be_structured(a.target, model, seen); },
          [&](const kind::Nullable& n) { return kind_may_be_structured(*n.inner, model, seen); },
      },
      kind.v);
}

}  // namespace

bool may_be_structured(const TypeRef& type, const ApiModel& model) {
  // Each query starts with an empty seen set, so a name visited in an earlier query does not
  // answer false.
  NameViews seen;
  return ref_may_be_structured(type, model, seen);
}

std::string render_path_template(const Operation& op, const std::vector<std::string>& path_args,
                                 const ApiModel& model, TsImports& imports) {
  // The path splits into segments, a query and a fragment, each a list of literal and parameter
  // pieces.
  const PathTemplate path = split_path_template(op.path, op.parameters.path);
  // Without path parameters the path is a plain string literal of its text.
  if (op.parameters.path.empty()) return typescript::string_literal(literal_text(path));

  // Trace for argument "id": a scalar gives encodeURIComponent(String(id)), while a possibly
  // structured value gives pathValue(id) and marks that helper as imported.
  const auto value = [&](std::size_t k) {
    if (may_be_structured(op.parameters.path[k].schema, model)) {
      imports.uses_path_value = true;
      return "pathValue(" + path_args[k] + ")";
    }
    return "encodeURIComponent(String(" + path_args[k] + "))";
  };
  // A value in the query the template writes keeps only letters, digits
  // and "-._~" unencoded (encodeURIComponent would leave "!'()*" too), so
  // that the query is the one every client of the API sends.
  const auto query_value = [&](std::size_t k) {
    imports.uses_query_value = true;
    return "queryValue(" + path_args[k] + ")";
  };
  // Literal text is gathered and escaped in runs that end only where a
  // substitution begins, so that escaping sees "$" and "{" side by side.
  std::string out = "`";
  std::string literal;
  // Writes the pending literal run, escaped, then ${expression}, and starts a new run.
  const auto substitution = [&](const std::string& expression) {
    out += typescript::template_literal_text(literal);
    literal.clear();
    out += "${";
    out += expression;
    out += '}';
  };
  const auto inline_pieces = [&](const std::vector<PathPiece>& pieces, const auto& encoded) {
    for (const PathPiece& piece : pieces) {
      if (piece.is_param()) {
        substitution(encoded(piece.param));
      } else {
        literal += piece.text;
      }
    }
  };
  // A segment that holds a value is checked whole once the values are in,
  // whatever their types: a caller in plain JavaScript, or with a value
  // typed any, may pass any text.
  for (std::size_t s = 0; s < path.segments.size(); ++s) {
    // The "/" between segments joins the literal run, so consecutive segments without values stay
    // one piece of text.
    if (s) literal += '/';
    const std::vector<PathPiece>& segment = path.segments[s];
    // A segment that holds no value is added as plain text with no pathSegment check.
    if (!holds_value(segment)) {
      inline_pieces(segment, value);
      continue;
    }
    // The segment's first parameter names it in pathSegment's refusal.
    const auto first_param = std::find_if(segment.begin(), segment.end(),
                                          [](const PathPiece& piece) { return piece.is_param(); });
    imports.uses_path_segment = true;
    std::string joined;
    for (const PathPiece& piece : segment) {
      if (!joined.empty()) joined += " + ";
      // For segment "v{major}.json" this builds pathSegment("v" +
      // encodeURIComponent(String(major)) + ".json", "major"). The name is the wire name from
      // op.parameters.path.
      joined += piece.is_param() ? value(piece.param) : typescript::string_literal(piece.text);
    }
    substitution("pathSegment(" + joined + ", " + ts_string_literal(op.parameters.path[first_param->param].name) +
                 ")");
  }
  // Query pieces are encoded with queryValue, and fragment pieces with the same encoding as path
  // values.
  inline_pieces(path.query, query_value);
  inline_pieces(path.fragment, value);
  // Writes the last literal run, which follows the final substitution.
  out += typescript::template_literal_text(literal);
  out += '`';
  return out;
}

// In this form the member is the wire name itself and is required.
std::string render_param_access(std::string_view name) { return render_param_access(name, name); }

std::string render_param_access(std::string_view name, std::string_view member, bool required) {
  std::string out;
  append_param_access(out, name, member, required);
  return out;
}


// The same entries append_request_objects writes, kept separate, for example {"query: { limit:
// params.limit }", "body"}.
std::vector<std::string> render_request_objects(const Operation& op, const TsOperationArgs& args) {
  std::vector<std::string> out;
  const auto object = [&](std::string_view label, const std::vector<Parameter>& params,
                          const std::vector<std::string>& members) {
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < params.size(); ++i) {
      entries.push_back(render_param_access(params[i].name, members[i], params[i].required));
    }
    out.push_back(std::string(label) + ": { " + join(entries, ", ") + " }");
  };
  if (!op.parameters.query.empty()) object("query", op.parameters.query, args.query);
  if (!op.parameters.header.empty()) object("headers", op.parameters.header, args.header);
  if (op.request_body) out.emplace_back("body");
  return out;
}

Result<GeneratedFile> render_ts_api_module(const TsTagGroup& group, std::string_view banner,
                                           const TypeScriptOptions& options, const TsNames& names,
                                           const TsMethodNames* methods) {
  // Without a cache, a local one is built for this call and the function runs again with it.
  if (methods == nullptr) {
    const TsMethodNames own(names.model().operations, options);
    return render_ts_api_module(group, banner, options, names, &own);
  }
  NameSet defined;
  TsImports imports;
  std::string method_texts;
  // Methods are rendered first, because they fill imports and the header below depends on them.
  for (const Operation* op : group.operations) {
    method_texts += '\n';
    QM_TRY_VOID(render_method(*op, group, banner, options, names, *methods, defined, imports,
                              method_texts));
  }

  // The zod type import is added only when some input type refers to z.
  std::string out = imports.uses_zod_input ? "import type { z } from \"zod\";\n" : "";
  out += "import type { Client } from \"../client.ts\";";
  // The client's functions the module calls, in byte order.
  std::string helpers;
  const auto helper = [&](bool used, std::string_view name) {
    if (!used) return;
    helpers += helpers.empty() ? "" : ", ";
    helpers += name;
  };
  // The helpers appear in the fixed order of these calls, which is their byte order.
  helper(imports.uses_parse_response, "parseResponse");
  helper(imports.uses_path_segment, "pathSegment");
  helper(imports.uses_path_value, "pathValue");
  helper(imports.uses_query_value, "queryValue");
  if (!helpers.empty()) out += "\nimport { " + helpers + " } from \"../client.ts\";";
  // One type import per entry, from models/{stem}.ts, in the order imports.types iterates.
  for (const auto& [type_name, stem] : imports.types) {
    out += "\nimport type { " + type_name + " } from \"../models/" + stem + ".ts\";";
  }
  for (const auto& [constant, stem] : imports.schemas) {
    out += "\nimport { " + constant + " } from \"../schemas/" + stem + ".ts\";";
  }
  // The class keeps the Client it is given in a private field that its methods call.
  out += "\n\nexport class " + group.class_name +
         " {\n  private readonly client: Client;\n\n  constructor(client: Client) {\n"
         "    this.client = client;\n  }\n";
  out += method_texts;
  out += "}\n";
  return GeneratedFile{"api/" + group.file + ".ts", std::move(out)};
}

Result<std::vector<GeneratedFile>> render_ts_api_modules(const std::vector<TsTagGroup>& groups,
                                                         std::string_view banner,
                                                         const TypeScriptOptions& options,
                                                         const TsNames& names,
                                                         const TsMethodNames* methods) {
  if (methods == nullptr) {
    // One cache is shared by all the groups, so each operation is named only once.
    const TsMethodNames own(names.model().operations, options);
    return render_ts_api_modules(groups, banner, options, names, &own);
  }
  std::vector<GeneratedFile> modules;
  modules.reserve(groups.size());
  for (const TsTagGroup& group : groups) {
    // The first group that fails stops the rest, and its error is returned.
    modules.push_back(QM_TRY(render_ts_api_module(group, banner, options, names, methods)));
  }
  return modules;
}

}  // namespace quillmere::ts
