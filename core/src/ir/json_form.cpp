// The print-ir JSON form of the model.  One writer per model type, each
// appending one value at the current depth into a single growable buffer.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/pretty.h"
#include "quillmere/core/model.h"
#include "quillmere/core/json_text.h"
#include "quillmere/core/print_ir.h"
#include "quillmere/core/sha256.h"

namespace quillmere {

namespace {

// Indented JSON output: tracks, per open object or array, whether it holds a
// member yet, so empty containers close as "{}" / "[]" on the same line.
class LineWriter {
 public:
  // Moves the buffer out, so call it once, after every begin_object or begin_array has been
  // matched by its end call. The writer's buffer is left moved-from afterwards.
  std::string take() { return std::move(out_); }

  // Each begin pushes one level and each end pops one. The calls must nest like the brackets they
  // write, because close reads open_.back() and so needs at least one open level.
  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  // Starts an object member; the caller writes its value next.
  void key(std::string_view k) {
    write_pretty_key(out_, open_.size(), open_.back().has_member, k);
  }
  // Starts an array element; the caller writes it next.
  void element() {
    // A reference into the last level, so setting it marks the innermost container as non-empty
    // for the next element and for its closing bracket.
    bool& has_member = open_.back().has_member;
    if (has_member) out_ += ',';
    has_member = true;
    out_ += '\n';
    out_.append(2 * open_.size(), ' ');
  }

  void string(std::string_view s) { append_json_string(out_, s); }
  void boolean(bool b) { out_ += b ? "true" : "false"; }
  void null() { out_ += "null"; }
  void float_number(double d) { append_float_text(out_, d); }  // null when not finite
  template <class Int>
  void integer(Int i) {
    // 24 bytes holds any 64-bit integer in decimal (at most 20 digits plus a sign), so to_chars
    // cannot run out of room here. That is why ec is ignored and end is always the text's end.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, i);
    (void)ec;
    out_.append(buf, end);
  }

  // Member helpers for the recurring "left out when ..." rules.
  void str_field(std::string_view k, std::string_view v) {
    key(k);
    string(v);
  }
  // An absent optional writes no key at all, so readers see "missing" rather than null.
  void opt_str_field(std::string_view k, const std::optional<std::string>& v) {
    if (v) str_field(k, *v);
  }
  // false is never written: the key appears only with the value true. "Absent" in the output
  // therefore means false.
  void true_field(std::string_view k, bool v) {
    if (v) {
      key(k);
      boolean(true);
    }
  }
  // Writes the number only when present; a present zero is still written as 0.
  void opt_u32_field(std::string_view k, const std::optional<std::uint32_t>& v) {
    if (v) {
      key(k);
      integer(*v);
    }
  }
  // A bound is written as a float, also when the document wrote an integer.
  void opt_bound_field(std::string_view k, const std::optional<NumericBound>& v) {
    if (v) {
      key(k);
      float_number(v->as_double());
    }
  }

 private:
  // The bracket goes out before the new level is pushed. The new level starts with has_member
  // false until key or element marks it.
  void open(char bracket) {
    out_ += bracket;
    open_.push_back(Level{});
  }
  // The flag must be read before pop_back destroys the level. After the pop, open_.size() is the
  // parent's depth, which is the indentation the closing bracket is written at.
  void close(char bracket) {
    const bool has_member = open_.back().has_member;
    open_.pop_back();
    write_pretty_close(out_, open_.size(), has_member, bracket);
  }

  std::string out_;
  // One entry per container in the open_ stack. has_member records whether any key or element has
  // been written into that container yet.
  struct Level {
    bool has_member = false;
  };
  std::vector<Level> open_;  // one entry per open object or array
};

// Maps each format enumerator to its JSON spelling. The switch has no default, so a value matching
// no case falls through to the final return.
std::string_view integer_format_name(IntegerFormat f) {
  switch (f) {
    case IntegerFormat::Int32: return "int32";
    case IntegerFormat::Int64: return "int64";
  }
  return "";
}

// Same pattern as integer_format_name, for the two floating formats.
std::string_view number_format_name(NumberFormat f) {
  switch (f) {
    case NumberFormat::Float: return "float";
    case NumberFormat::Double: return "double";
  }
  return "";
}

// Spellings follow the hyphenated lower-case format names, e.g. DateTime becomes "date-time" and
// UriReference becomes "uri-reference".
std::string_view string_format_name(StringFormat f) {
  switch (f) {
    case StringFormat::DateTime: return "date-time";
    case StringFormat::Date: return "date";
    case StringFormat::Time: return "time";
    case StringFormat::Duration: return "duration";
    case StringFormat::Email: return "email";
    case StringFormat::Hostname: return "hostname";
    case StringFormat::Ipv4: return "ipv4";
    case StringFormat::Ipv6: return "ipv6";
    case StringFormat::Uri: return "uri";
    case StringFormat::UriReference: return "uri-reference";
    case StringFormat::Uuid: return "uuid";
    case StringFormat::Byte: return "byte";
    case StringFormat::Binary: return "binary";
    case StringFormat::Password: return "password";
  }
  return "";
}

// Most names are lower case; three keep camel case, e.g. "spaceDelimited" and "deepObject".
std::string_view parameter_style_name(ParameterStyle s) {
  switch (s) {
    case ParameterStyle::Simple: return "simple";
    case ParameterStyle::Form: return "form";
    case ParameterStyle::SpaceDelimited: return "spaceDelimited";
    case ParameterStyle::PipeDelimited: return "pipeDelimited";
    case ParameterStyle::DeepObject: return "deepObject";
    case ParameterStyle::Label: return "label";
    case ParameterStyle::Matrix: return "matrix";
  }
  return "";
}

// Names the place an API key is carried.
std::string_view api_key_location_name(ApiKeyLocation l) {
  switch (l) {
    case ApiKeyLocation::Header: return "header";
    case ApiKeyLocation::Query: return "query";
    case ApiKeyLocation::Cookie: return "cookie";
  }
  return "";
}

// Json is the only case listed; anything else falls through to the final return.
std::string_view content_type_name(ContentType c) {
  switch (c) {
    case ContentType::Json: return "json";
  }
  return "";
}

// Forward declarations are needed because type refs, schemas and kinds recurse into one another.
// For example, an inline ref writes a schema, which writes a kind, which can write more refs.
void write_type_ref_json(LineWriter& w, const TypeRef& ref);
void write_type_kind_json(LineWriter& w, const TypeKind& kind);

// Writes a literal JSON value recursively, in the same indented layout as the model output.
// Unsigned and signed 64-bit numbers are separate alternatives, so each keeps its full range.
// Objects are written in the iteration order of JsonValue::Object.
void write_json_value(LineWriter& w, const JsonValue& value) {
  std::visit(Overloaded{
                 [&](std::nullptr_t) { w.null(); },
                 [&](bool b) { w.boolean(b); },
                 [&](std::uint64_t u) { w.integer(u); },
                 [&](std::int64_t i) { w.integer(i); },
                 [&](double d) { w.float_number(d); },
                 [&](const std::string& s) { w.string(s); },
                 [&](const JsonValue::Array& items) {
                   w.begin_array();
                   for (const auto& item : items) {
                     w.element();
                     write_json_value(w, item);
                   }
                   w.end_array();
                 },
                 [&](const JsonValue::Object& members) {
                   w.begin_object();
                   for (const auto& [k, member] : members) {
                     w.key(k);
                     write_json_value(w, member);
                   }
                   w.end_object();
                 },
             },
             value.v);
}

// Always writes an array, giving [] for an empty list. Callers that want an empty list left out
// check emptiness before calling.
void write_string_list(LineWriter& w, const std::vector<std::string>& items) {
  w.begin_array();
  for (const auto& item : items) {
    w.element();
    w.string(item);
  }
  w.end_array();
}

// Writes one type ref per element, in vector order.
void write_type_ref_list(LineWriter& w, const std::vector<TypeRef>& refs) {
  w.begin_array();
  for (const auto& ref : refs) {
    w.element();
    write_type_ref_json(w, ref);
  }
  w.end_array();
}

// Writes an object keyed by name, in the map's iteration order, with each value a type ref object.
void write_type_ref_map(LineWriter& w, const OrderedMap<TypeRef>& refs) {
  w.begin_object();
  for (const auto& [name, ref] : refs) {
    w.key(name);
    write_type_ref_json(w, ref);
  }
  w.end_object();
}

// id is always written and kind always comes last. The optional members in between are dropped
// when absent, false or empty.
void write_schema_json(LineWriter& w, const Schema& schema) {
  w.begin_object();
  w.str_field("id", schema.id);
  w.opt_str_field("description", schema.description);
  w.true_field("deprecated", schema.deprecated);
  w.opt_str_field("synthesized_from", schema.synthesized_from);
  if (!schema.type_params.empty()) {
    w.key("type_params");
    write_string_list(w, schema.type_params);
  }
  w.key("kind");
  write_type_kind_json(w, schema.kind);
  w.end_object();
}

// Every ref becomes an object tagged by "ref" with its payload under "value". That payload is a
// name string for "named", a whole schema object for "inline", or a target plus an args map for
// "instance".
void write_type_ref_json(LineWriter& w, const TypeRef& ref) {
  w.begin_object();
  std::visit(Overloaded{
                 [&](const NamedRef& named) {
                   w.str_field("ref", "named");
                   w.str_field("value", named.name);
                 },
                 [&](const InlineRef& inl) {
                   w.str_field("ref", "inline");
                   w.key("value");
                   // Dereferences the held schema pointer and recurses through write_schema_json.
                   write_schema_json(w, *inl.schema);
                 },
                 [&](const TypeInstance& instance) {
                   w.str_field("ref", "instance");
                   w.key("value");
                   w.begin_object();
                   w.str_field("target", instance.target);
                   w.key("args");
                   write_type_ref_map(w, instance.args);
                   w.end_object();
                 },
             },
             ref.v);
  w.end_object();
}

// The whole "constraints" key is skipped when all five bounds are absent. With only minimum set,
// it writes a constraints object with a single minimum member.
void write_numeric_constraints(LineWriter& w, const NumericConstraints& c) {
  if (!c.minimum && !c.maximum && !c.exclusive_minimum && !c.exclusive_maximum && !c.multiple_of)
    return;
  w.key("constraints");
  w.begin_object();
  w.opt_bound_field("minimum", c.minimum);
  w.opt_bound_field("maximum", c.maximum);
  w.opt_bound_field("exclusive_minimum", c.exclusive_minimum);
  w.opt_bound_field("exclusive_maximum", c.exclusive_maximum);
  w.opt_bound_field("multiple_of", c.multiple_of);
  w.end_object();
}

// schema is always written first. A present default that holds JSON null still writes "default":
// null; only an absent default drops the key.
void write_property_json(LineWriter& w, const Property& property) {
  w.begin_object();
  w.key("schema");
  write_type_ref_json(w, property.schema);
  w.true_field("required", property.required);
  w.opt_str_field("description", property.description);
  w.true_field("deprecated", property.deprecated);
  if (property.default_value) {
    w.key("default");
    write_json_value(w, *property.default_value);
  }
  w.end_object();
}

// Always writes an object whose "additional" member is "forbidden", "any" or "schema". Only the
// schema case adds a second member holding the type ref.
void write_additional_json(LineWriter& w, const AdditionalProperties& additional) {
  w.begin_object();
  std::visit(Overloaded{
                 [&](const AdditionalProperties::Forbidden&) {
                   w.str_field("additional", "forbidden");
                 },
                 [&](const AdditionalProperties::Any&) { w.str_field("additional", "any"); },
                 [&](const AdditionalProperties::Schema& s) {
                   w.str_field("additional", "schema");
                   w.key("schema");
                   write_type_ref_json(w, s.schema);
                 },
             },
             additional.v);
  w.end_object();
}

// Every alternative writes its "kind" tag first, then only the members that kind carries, so
// readers can dispatch on the first key.
void write_type_kind_json(LineWriter& w, const TypeKind& kind) {
  w.begin_object();
  std::visit(
      Overloaded{
          [&](const kind::Bool&) { w.str_field("kind", "bool"); },
          [&](const kind::Integer& k) {
            w.str_field("kind", "integer");
            // The format is written only when set, through the name table above.
            if (k.format) w.str_field("format", integer_format_name(*k.format));
            write_numeric_constraints(w, k.constraints);
          },
          [&](const kind::Number& k) {
            w.str_field("kind", "number");
            if (k.format) w.str_field("format", number_format_name(*k.format));
            write_numeric_constraints(w, k.constraints);
          },
          [&](const kind::String& k) {
            w.str_field("kind", "string");
            if (k.format) w.str_field("format", string_format_name(*k.format));
            const StringConstraints& c = k.constraints;
            // The constraints object is written only when at least one string limit is present; a
            // present zero length counts as present.
            if (c.min_length || c.max_length || c.pattern) {
              w.key("constraints");
              w.begin_object();
              w.opt_u32_field("min_length", c.min_length);
              w.opt_u32_field("max_length", c.max_length);
              w.opt_str_field("pattern", c.pattern);
              w.end_object();
            }
          },
          [&](const kind::Array& k) {
            w.str_field("kind", "array");
            w.key("items");
            write_type_ref_json(w, k.items);
            const ArrayConstraints& c = k.constraints;
            // unique_items set to false counts as no constraint, so an array with only
            // unique_items false writes no constraints key.
            if (c.min_items || c.max_items || c.unique_items) {
              w.key("constraints");
              w.begin_object();
              w.opt_u32_field("min_items", c.min_items);
              w.opt_u32_field("max_items", c.max_items);
              w.true_field("unique_items", c.unique_items);
              w.end_object();
            }
          },
          [&](const kind::Object& k) {
            w.str_field("kind", "object");
            // properties is skipped when empty, but additional is always written, so every object
            // kind carries an additional policy.
            if (!k.properties.empty()) {
              w.key("properties");
              w.begin_object();
              for (const auto& [name, property] : k.properties) {
                w.key(name);
                write_property_json(w, property);
              }
              w.end_object();
            }
            w.key("additional");
            write_additional_json(w, k.additional);
          },
          [&](const kind::Enum& k) {
            w.str_field("kind", "enum");
            w.key("variants");
            w.begin_array();
            for (const auto& variant : k.variants) {
              w.element();
              w.begin_object();
              w.key("value");
              write_json_value(w, variant.value);
              w.opt_str_field("name", variant.name);
              w.opt_str_field("description", variant.description);
              w.end_object();
            }
            w.end_array();
            w.key("base");
            write_type_kind_json(w, *k.base);
          },
          [&](const kind::OneOf& k) {
            w.str_field("kind", "one_of");
            w.key("variants");
            write_type_ref_list(w, k.variants);
            // The discriminator is written only when present; its mapping is skipped when empty.
            // Each mapping entry becomes a string member from value to schema name.
            if (k.discriminator) {
              w.key("discriminator");
              w.begin_object();
              w.str_field("property_name", k.discriminator->property_name);
              if (!k.discriminator->mapping.empty()) {
                w.key("mapping");
                w.begin_object();
                for (const auto& [value, schema_name] : k.discriminator->mapping)
                  w.str_field(value, schema_name);
                w.end_object();
              }
              w.end_object();
            }
          },
          [&](const kind::AnyOf& k) {
            w.str_field("kind", "any_of");
            w.key("variants");
            write_type_ref_list(w, k.variants);
          },
          [&](const kind::AllOf& k) {
            w.str_field("kind", "all_of");
            w.key("parts");
            write_type_ref_list(w, k.parts);
          },
          [&](const kind::Alias& k) {
            w.str_field("kind", "alias");
            w.key("target");
            write_type_ref_json(w, k.target);
          },
          [&](const kind::Nullable& k) {
            w.str_field("kind", "nullable");
            w.key("inner");
            write_type_kind_json(w, *k.inner);
          },
          [&](const kind::Any&) { w.str_field("kind", "any"); },
          [&](const kind::Never&) { w.str_field("kind", "never"); },
          [&](const kind::Null&) { w.str_field("kind", "null"); },
          [&](const kind::Tuple& k) {
            w.str_field("kind", "tuple");
            w.key("items");
            write_type_ref_list(w, k.items);
          },
          [&](const kind::TypeParam& k) {
            w.str_field("kind", "type_param");
            w.str_field("name", k.name);
          },
      },
      kind.v);
  w.end_object();
}

// style and explode are always written, and explode is written even when false, unlike the
// true_field members before them.
void write_parameter_json(LineWriter& w, const Parameter& p) {
  w.begin_object();
  w.str_field("name", p.name);
  w.key("schema");
  write_type_ref_json(w, p.schema);
  w.true_field("required", p.required);
  w.opt_str_field("description", p.description);
  w.true_field("deprecated", p.deprecated);
  w.str_field("style", parameter_style_name(p.style));
  w.key("explode");
  w.boolean(p.explode);
  w.end_object();
}

// An empty list writes nothing, so the "parameters" object in an operation can close as {}.
void write_parameter_list(LineWriter& w, std::string_view key, const std::vector<Parameter>& list) {
  if (list.empty()) return;
  w.key(key);
  w.begin_array();
  for (const auto& p : list) {
    w.element();
    write_parameter_json(w, p);
  }
  w.end_array();
}

// status is always written as an integer. schema, description and headers are each dropped when
// absent or empty. Headers reuse the parameter writer, keyed by header name.
void write_response_json(LineWriter& w, const Response& r) {
  w.begin_object();
  w.key("status");
  w.integer(r.status);
  if (r.schema) {
    w.key("schema");
    write_type_ref_json(w, *r.schema);
  }
  w.opt_str_field("description", r.description);
  if (!r.headers.empty()) {
    w.key("headers");
    w.begin_object();
    for (const auto& [name, header] : r.headers) {
      w.key(name);
      write_parameter_json(w, header);
    }
    w.end_object();
  }
  w.end_object();
}

// Skipped entirely when the list is empty, so no empty arrays appear under responses.
void write_response_list(LineWriter& w, std::string_view key, const std::vector<Response>& list) {
  if (list.empty()) return;
  w.key(key);
  w.begin_array();
  for (const auto& r : list) {
    w.element();
    write_response_json(w, r);
  }
  w.end_array();
}

// Key order is fixed: identity fields, then parameters, request body, responses and security. The
// parameters and responses objects are always present.
void write_operation_json(LineWriter& w, const Operation& op) {
  w.begin_object();
  w.str_field("id", op.id);
  // http_method_json supplies the method's spelling.
  w.str_field("method", http_method_json(op.method));
  w.str_field("path", op.path);
  if (!op.tags.empty()) {
    w.key("tags");
    write_string_list(w, op.tags);
  }
  w.opt_str_field("summary", op.summary);
  w.opt_str_field("description", op.description);
  w.true_field("deprecated", op.deprecated);

  w.key("parameters");
  w.begin_object();
  write_parameter_list(w, "path", op.parameters.path);
  write_parameter_list(w, "query", op.parameters.query);
  write_parameter_list(w, "header", op.parameters.header);
  w.end_object();

  if (op.request_body) {
    const RequestBody& body = *op.request_body;
    w.key("request_body");
    w.begin_object();
    w.key("schema");
    write_type_ref_json(w, body.schema);
    w.true_field("required", body.required);
    w.opt_str_field("description", body.description);
    w.str_field("content_type", content_type_name(body.content_type));
    w.end_object();
  }

  w.key("responses");
  w.begin_object();
  // success is always written; the other response groups and default appear only when non-empty or
  // present.
  w.key("success");
  write_response_json(w, op.responses.success);
  write_response_list(w, "other_2xx", op.responses.other_2xx);
  write_response_list(w, "errors", op.responses.errors);
  if (op.responses.default_response) {
    w.key("default");
    write_response_json(w, *op.responses.default_response);
  }
  w.end_object();

  // Each requirement becomes an object whose "schemes" member maps scheme names to scope arrays. A
  // scheme with no scopes writes [].
  if (!op.security.empty()) {
    w.key("security");
    w.begin_array();
    for (const auto& requirement : op.security) {
      w.element();
      w.begin_object();
      w.key("schemes");
      w.begin_object();
      for (const auto& [scheme_name, scopes] : requirement.schemes) {
        w.key(scheme_name);
        write_string_list(w, scopes);
      }
      w.end_object();
      w.end_object();
    }
    w.end_array();
  }
  w.end_object();
}

// An absent flow writes no key. A present flow always writes its scopes object, even when it has
// no scopes.
void write_oauth_flow_json(LineWriter& w, std::string_view key, const std::optional<OAuthFlow>& flow) {
  if (!flow) return;
  w.key(key);
  w.begin_object();
  w.opt_str_field("authorization_url", flow->authorization_url);
  w.opt_str_field("token_url", flow->token_url);
  w.opt_str_field("refresh_url", flow->refresh_url);
  w.key("scopes");
  w.begin_object();
  for (const auto& [scope, description] : flow->scopes) w.str_field(scope, description);
  w.end_object();
  w.end_object();
}

// Tagged by "type" like kinds are by "kind"; the remaining members depend on the scheme variant.
void write_security_scheme_json(LineWriter& w, const SecurityScheme& scheme) {
  w.begin_object();
  std::visit(Overloaded{
                 [&](const scheme::HttpBearer& s) {
                   w.str_field("type", "http_bearer");
                   w.opt_str_field("bearer_format", s.bearer_format);
                 },
                 [&](const scheme::HttpBasic&) { w.str_field("type", "http_basic"); },
                 [&](const scheme::ApiKey& s) {
                   w.str_field("type", "api_key");
                   w.str_field("location", api_key_location_name(s.location));
                   w.str_field("name", s.name);
                 },
                 [&](const scheme::OAuth2& s) {
                   // flows is reached through a pointer. Each of the four flows is written only
                   // when present, so "flows" can be {}.
                   w.str_field("type", "o_auth2");
                   w.key("flows");
                   w.begin_object();
                   write_oauth_flow_json(w, "implicit", s.flows->implicit);
                   write_oauth_flow_json(w, "password", s.flows->password);
                   write_oauth_flow_json(w, "client_credentials", s.flows->client_credentials);
                   write_oauth_flow_json(w, "authorization_code", s.flows->authorization_code);
                   w.end_object();
                 },
                 [&](const scheme::OpenIdConnect& s) {
                   w.str_field("type", "open_id_connect");
                   w.str_field("url", s.url);
                 },
             },
             scheme.v);
  w.end_object();
}

}  // namespace

// Writes the top-level object in a fixed key order: spec, schemas, instantiations, operations,
// security_schemes, then source_hash. spec, schemas and source_hash are always written; the other
// three are dropped when empty.
std::string write_api_model_json(const ApiModel& model) {
  LineWriter w;
  w.begin_object();

  w.key("spec");
  w.begin_object();
  w.str_field("title", model.spec.title);
  w.str_field("version", model.spec.version);
  w.opt_str_field("description", model.spec.description);
  if (!model.spec.servers.empty()) {
    w.key("servers");
    w.begin_array();
    for (const auto& server : model.spec.servers) {
      w.element();
      w.begin_object();
      w.str_field("url", server.url);
      w.opt_str_field("description", server.description);
      w.end_object();
    }
    w.end_array();
  }
  w.end_object();

  w.key("schemas");
  w.begin_object();
  for (const auto& [name, schema] : model.schemas) {
    w.key(name);
    write_schema_json(w, schema);
  }
  w.end_object();

  if (!model.instantiations.empty()) {
    w.key("instantiations");
    write_type_ref_map(w, model.instantiations);
  }

  if (!model.operations.empty()) {
    w.key("operations");
    w.begin_array();
    for (const auto& op : model.operations) {
      w.element();
      write_operation_json(w, op);
    }
    w.end_array();
  }

  if (!model.security_schemes.empty()) {
    w.key("security_schemes");
    w.begin_object();
    for (const auto& [name, scheme] : model.security_schemes) {
      w.key(name);
      write_security_scheme_json(w, scheme);
    }
    w.end_object();
  }

  // The source hash goes out as hex text from to_hex, as the last member, before the root object
  // is closed and the buffer taken.
  w.str_field("source_hash", to_hex(model.source_hash));
  w.end_object();
  return w.take();
}

}  // namespace quillmere
