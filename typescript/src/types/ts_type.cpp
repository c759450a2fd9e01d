/*
 * Renders model type references and inline schema kinds as TypeScript type texts, and gathers in a
 * TsImports the model types and zod constants each text names. type_ref dispatches on the kind of
 * reference; append_type_ref writes a named reference straight into the caller's buffer, and
 * inline_type maps each schema kind to its text, with object_type and index_signature building
 * object types. A Mode travels unchanged through every recursive call and picks the handling of
 * alias cycles and whether named schemas are written as zod inputs. The public render_ and append_
 * functions only fix that mode; TsNames supplies names, cycle numbers and zod flags.
 */
#include "types/ts_type.h"

#include <algorithm>
#include <utility>

#include "quillmere/core/json_text.h"
#include "quillmere/core/overloaded.h"
#include "quillmere/core/references.h"
#include "quillmere/core/typescript_syntax.h"
#include "types/value_fit.h"

namespace quillmere::ts {

namespace {

// How a type text is written: `alias_cycle` as render_ts_type_ref takes it;
// `input` writes a named schema by what its zod schema accepts
// (append_ts_input_type_ref).
struct Mode {
  // The cycle number of the alias being declared, or kNoCycle; only object_type reads it, to
  // choose between Record and an inline index type.
  std::size_t alias_cycle;
  // Set only by append_ts_input_type_ref, and carried into nested arguments, items and properties,
  // so every named schema inside is written as an input too.
  bool input;
};

// Declared ahead because these functions recurse into one another through nested references and
// kinds.
TsType type_ref(const TypeRef& ref, const TsNames& names, Mode mode);
void append_type_ref(std::string& out, TsImports& imports, const TypeRef& ref, const TsNames& names,
                     Mode mode);
TsType inline_type(const TypeKind& kind, const TsNames& names, Mode mode);
std::optional<TsType> index_signature(const kind::Object& object, const TsNames& names, Mode mode);

// Whether the type mentions a schema on the given cycle, through whatever
// inline schemas it holds.
bool refers_into_cycle(const TypeRef& ref, std::size_t cycle, const TsNames& names) {
  // Uses the same rule as TsNames' cycle detection, additional-properties schemas included; a name
  // off every cycle, or unknown to the model, has kNoCycle and never matches, since callers pass a
  // real cycle number.
  std::vector<std::string_view> mentioned;
  collect_references(ref, ReferenceRules{.additional_properties = true}, mentioned);
  return std::any_of(mentioned.begin(), mentioned.end(),
                     [&](std::string_view name) { return names.cycle_of(name) == cycle; });
}

// The members of an inline union or intersection: each member's imports
// merged, equal texts written once, the fallback without members.
TsType member_union(const std::vector<TypeRef>& members, std::string_view separator,
                    std::string_view fallback, const TsNames& names, Mode mode) {
  TsType out;
  std::vector<std::string> kept;
  for (const auto& member : members) {
    // Imports are merged before the duplicate check, so a repeated member still contributes its
    // imports.
    TsType t = type_ref(member, names, mode);
    ts_imports_merge(out.imports, std::move(t.imports));
    if (std::find(kept.begin(), kept.end(), t.text) == kept.end()) kept.push_back(std::move(t.text));
  }
  // The fallback is "never" for an empty union and "unknown" for an empty intersection, matching
  // what no member and no constraint mean.
  if (kept.empty()) {
    out.text = fallback;
    return out;
  }
  // Only intersection members need parentheses, and only when more than one survives: members "A |
  // B" and "C" give "(A | B) & C", while a lone "A | B" is written as is.
  const bool intersection = separator == " & ";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i) out.text += separator;
    out.text += intersection && kept.size() > 1 ? ts_intersection_member(kept[i]) : kept[i];
  }
  return out;
}

TsType object_type(const kind::Object& object, const TsNames& names, Mode mode) {
  TsType out;
  std::optional<TsType> index = index_signature(object, names, mode);
  if (object.properties.empty()) {
    if (index) {
      // Without properties the index type is the additional schema's alone.
      // An alias is resolved through Record's type argument at once, so one
      // whose values lead back to the alias is circular; an object type is
      // resolved lazily.
      const bool circular =
          mode.alias_cycle != TsNames::kNoCycle &&
          refers_into_cycle(std::get<AdditionalProperties::Schema>(object.additional.v).schema,
                            mode.alias_cycle, names);
      // For a cyclic alias such as Tree whose additional values are Tree, Record<string, Tree>
      // would refer to itself circularly, so { [key: string]: Tree } is written instead.
      out.text = (circular ? "{ [key: string]: " : "Record<string, ") + index->text +
                 (circular ? " }" : ">");
      out.imports = std::move(index->imports);
    } else {
      // Reached when the additional-properties setting holds no schema, whatever else it says.
      out.text = "Record<string, unknown>";
    }
    return out;
  }
  out.text = "{ ";
  bool first = true;
  for (const auto& [name, property] : object.properties) {
    if (!first) out.text += "; ";
    first = false;
    out.text += ts_property_key(name);
    // With zod on, a required property whose schema admits undefined is marked optional too,
    // because zod infers it so and the declared type must match the annotated constant.
    if (!property.required || (names.emit_zod() && zod_admits_undefined(property.schema, names.model())))
      out.text += '?';
    out.text += ": ";
    append_type_ref(out.text, out.imports, property.schema, names, mode);
  }
  // The index text already includes every property's type (see index_signature), since TypeScript
  // requires each named property to fit the index signature.
  if (index) {
    out.text += "; [key: string]: " + index->text;
    ts_imports_merge(out.imports, std::move(index->imports));
  }
  out.text += " }";
  return out;
}

}  // namespace

// A name present in both maps takes the file stem from `from`; each uses_ flag ends true if either
// side had it.
void ts_imports_merge(TsImports& into, TsImports from) {
  for (auto& [name, stem] : from.types) into.types.insert_or_assign(name, std::move(stem));
  for (auto& [name, stem] : from.schemas) into.schemas.insert_or_assign(name, std::move(stem));
  into.uses_parse_response = into.uses_parse_response || from.uses_parse_response;
  into.uses_path_segment = into.uses_path_segment || from.uses_path_segment;
  into.uses_path_value = into.uses_path_value || from.uses_path_value;
  into.uses_zod_input = into.uses_zod_input || from.uses_zod_input;
  into.uses_query_value = into.uses_query_value || from.uses_query_value;
}

TsImports ts_imports_for_model(std::string type_name, std::string file_stem) {
  TsImports imports;
  imports.types.emplace(std::move(type_name), std::move(file_stem));
  return imports;
}

namespace {

// z.input<typeof {Name}Schema>, with its imports.
void append_zod_input(std::string& out, TsImports& imports, const TsSchemaNames& n) {
  out += "z.input<typeof ";
  out += n.schema_const;
  out += '>';
  // The constant is imported from the schema's own module, and uses_zod_input asks the caller to
  // import zod's types.
  imports.schemas.insert_or_assign(n.schema_const, n.file_stem);
  imports.uses_zod_input = true;
}

TsType type_ref(const TypeRef& ref, const TsNames& names, Mode mode) {
  return std::visit(
      Overloaded{
          [&](const NamedRef&) {
            TsType out;
            append_type_ref(out.text, out.imports, ref, names, mode);
            return out;
          },
          [&](const InlineRef& inline_ref) { return inline_type(inline_ref.schema->kind, names, mode); },
          [&](const TypeInstance& instance) {
            // For a target the model does not hold this still yields names derived from it alone.
            const TsSchemaNames& n = names.of(instance.target);
            // A plain schema named as an instance without arguments is a
            // named reference (a generic one is never written z.input).
            if (mode.input && instance.args.empty() && names.zod_input_omits_defaults(instance.target)) {
              TsType out;
              append_zod_input(out.text, out.imports, n);
              return out;
            }
            TsType out{n.type_name, ts_imports_for_model(n.type_name, n.file_stem)};
            // Without arguments "Page<>" would not parse: a plain schema is
            // written by its name, a generic one with unknown arguments.
            if (instance.args.empty()) {
              // A target missing from the model is written by its name only.
              const Schema* target = names.model().schemas.find(instance.target);
              if (target != nullptr && !target->type_params.empty()) {
                out.text += '<';
                // A generic Page with two parameters and no arguments becomes Page<unknown,
                // unknown>.
                for (std::size_t i = 0; i < target->type_params.size(); ++i)
                  out.text += i == 0 ? "unknown" : ", unknown";
                out.text += '>';
              }
              return out;
            }
            out.text += '<';
            bool first = true;
            for (const auto& [param, arg] : instance.args) {
              if (!first) out.text += ", ";
              first = false;
              append_type_ref(out.text, out.imports, arg, names, mode);
            }
            out.text += '>';
            return out;
          },
      },
      ref.v);
}

void append_type_ref(std::string& out, TsImports& imports, const TypeRef& ref, const TsNames& names,
                     Mode mode) {
  // Named references skip building an intermediate TsType; in input mode a schema whose input type
  // omits defaults is written as its z.input instead of its model type.
  if (const auto* named = std::get_if<NamedRef>(&ref.v)) {
    const TsSchemaNames& n = names.of(named->name);
    if (mode.input && names.zod_input_omits_defaults(named->name)) {
      append_zod_input(out, imports, n);
      return;
    }
    out += n.type_name;
    imports.types.insert_or_assign(n.type_name, n.file_stem);
    return;
  }
  // Inline schemas and instances go through type_ref, and its text and imports are then appended.
  TsType t = type_ref(ref, names, mode);
  out += t.text;
  ts_imports_merge(imports, std::move(t.imports));
}

TsType inline_type(const TypeKind& kind, const TsNames& names, Mode mode) {
  return std::visit(
      Overloaded{
          [](const kind::Bool&) { return TsType{"boolean", {}}; },
          [](const kind::Integer&) { return TsType{"number", {}}; },
          [](const kind::Number&) { return TsType{"number", {}}; },
          [](const kind::String&) { return TsType{"string", {}}; },
          [&](const kind::Array& array) {
            TsType items = type_ref(array.items, names, mode);
            // A space or "|" means a union, intersection or object text, which "[]" would bind to
            // wrongly: "A | B" becomes Array<A | B>, while "Pet" becomes Pet[].
            if (items.text.find_first_of(" |") != std::string::npos)
              items.text = "Array<" + items.text + ">";
            else
              items.text += "[]";
            return items;
          },
          [&](const kind::Object& object) { return object_type(object, names, mode); },
          [](const kind::Enum& e) {
            TsType out;
            for (std::size_t i = 0; i < e.variants.size(); ++i) {
              if (i) out.text += " | ";
              out.text += render_ts_literal(e.variants[i].value);
            }
            // An enum without variants leaves the text empty, so it is replaced by "never".
            if (e.variants.empty()) out.text = "never";
            return out;
          },
          [&](const kind::OneOf& one_of) {
            return member_union(one_of.variants, " | ", "never", names, mode);
          },
          [&](const kind::AnyOf& any_of) {
            return member_union(any_of.variants, " | ", "never", names, mode);
          },
          [&](const kind::AllOf& all_of) {
            return member_union(all_of.parts, " & ", "unknown", names, mode);
          },
          [&](const kind::Alias& alias) { return type_ref(alias.target, names, mode); },
          [&](const kind::Nullable& nullable) {
            // The inner kind is rendered directly, so a nullable union gives "A | B | null"
            // without parentheses.
            TsType inner = inline_type(*nullable.inner, names, mode);
            inner.text += " | null";
            return inner;
          },
          [](const kind::Any&) { return TsType{"unknown", {}}; },
          [](const kind::Never&) { return TsType{"never", {}}; },
          [](const kind::Null&) { return TsType{"null", {}}; },
          [&](const kind::Tuple& tuple) {
            TsType out{"[", {}};
            for (std::size_t i = 0; i < tuple.items.size(); ++i) {
              if (i) out.text += ", ";
              append_type_ref(out.text, out.imports, tuple.items[i], names, mode);
            }
            out.text += ']';
            return out;
          },
          [](const kind::TypeParam& param) { return TsType{ts_type_param_name(param.name), {}}; },
      },
      kind.v);
}

// The index type unites the additional schema's type with every property's type, plus undefined
// for optional ones, equal texts kept once: additional string with an optional age: number gives
// "string | number | undefined".
std::optional<TsType> index_signature(const kind::Object& object, const TsNames& names, Mode mode) {
  const auto* schema = std::get_if<AdditionalProperties::Schema>(&object.additional.v);
  if (schema == nullptr) return std::nullopt;
  TsType first = type_ref(schema->schema, names, mode);
  TsType out{{}, std::move(first.imports)};
  std::vector<std::string> list{std::move(first.text)};
  auto add = [&](std::string text) {
    if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(std::move(text));
  };
  for (const auto& [name, property] : object.properties) {
    TsType t = type_ref(property.schema, names, mode);
    ts_imports_merge(out.imports, std::move(t.imports));
    add(std::move(t.text));
    if (!property.required) add("undefined");
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out.text += " | ";
    out.text += list[i];
  }
  return out;
}

}  // namespace

TsType render_ts_type_ref(const TypeRef& ref, const TsNames& names, std::size_t alias_cycle) {
  // Every render_ and append_ wrapper except append_ts_input_type_ref writes output types.
  return type_ref(ref, names, {alias_cycle, false});
}

void append_ts_type_ref(std::string& out, TsImports& imports, const TypeRef& ref,
                        const TsNames& names, std::size_t alias_cycle) {
  append_type_ref(out, imports, ref, names, {alias_cycle, false});
}

TsType render_ts_inline_type(const TypeKind& kind, const TsNames& names, std::size_t alias_cycle) {
  return inline_type(kind, names, {alias_cycle, false});
}

std::optional<TsType> render_ts_index_signature(const kind::Object& object, const TsNames& names,
                                                std::size_t alias_cycle) {
  return index_signature(object, names, {alias_cycle, false});
}

void append_ts_input_type_ref(std::string& out, TsImports& imports, const TypeRef& ref,
                              const TsNames& names) {
  // Input types are never declared as aliases, so no alias cycle applies.
  append_type_ref(out, imports, ref, names, {TsNames::kNoCycle, true});
}

std::string render_ts_literal(const JsonValue& value) {
  // Strings go through ts_string_literal; every other JSON value is written as its JSON literal.
  if (const auto* s = std::get_if<std::string>(&value.v)) return ts_string_literal(*s);
  return typescript::json_literal(value);
}

std::string ts_string_literal(std::string_view text) { return typescript::string_literal(text); }

std::string ts_property_key(std::string_view name) {
  // Only ASCII identifier names stay bare; any other key, "content-type" or a non-ASCII identifier
  // alike, is quoted.
  if (typescript::is_ascii_identifier_name(name)) return std::string(name);
  return ts_string_literal(name);
}

// Wraps the text in parentheses only when a "|" stands at bracket depth 0 outside double-quoted
// strings: "A | B" becomes "(A | B)", while "Array<A | B>" and "{ a: A | B }" stay unchanged.
std::string ts_intersection_member(std::string text) {
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      // Skip a string literal, escapes included.
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '(' || c == '[' || c == '{' || c == '<') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}' || c == '>') {
      --depth;
    } else if (c == '|' && depth == 0) {
      return "(" + text + ")";
    }
  }
  return text;
}

std::string render_ts_type_params(const std::vector<std::string>& names) {
  // An empty list gives an empty string, so no "<>" is written for a schema without parameters.
  if (names.empty()) return {};
  std::string out = "<";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    // Each parameter is named as ts_type_param_name gives it, the same name inline_type writes for
    // a TypeParam kind.
    out += ts_type_param_name(names[i]);
  }
  out += '>';
  return out;
}

}  // namespace quillmere::ts
