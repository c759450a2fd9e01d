#pragma once
// TypeScript type expressions of the model's types, with the imports they
// need, and the small text routines every TypeScript module shares.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/core/model.h"
#include "types/ts_names.h"

namespace quillmere::ts {

// What a fragment of TypeScript imports.  The maps iterate in byte order of
// their keys, which is the order import lines are written in.
struct TsImports {
  std::map<std::string, std::string> types;    // model type name -> models/{stem}.ts
  std::map<std::string, std::string> schemas;  // schema constant -> schemas/{stem}.ts
  bool uses_parse_response = false;
  // The client's path helpers an API module calls (pathSegment, pathValue,
  // queryValue).
  bool uses_path_segment = false;
  bool uses_path_value = false;
  bool uses_query_value = false;
  // Whether a type text names z.input (append_ts_input_type_ref).
  bool uses_zod_input = false;
};

struct TsType {
  std::string text;
  TsImports imports;
};

// Adds `from` into `into`: a name already present keeps its place and takes
// the incoming stem; the flag is ORed.
void ts_imports_merge(TsImports& into, TsImports from);
TsImports ts_imports_for_model(std::string type_name, std::string file_stem);

// A named reference is the schema's type name; an instance is its
// envelope's name with the argument types ("Page<Pet>"), and without
// arguments the plain name ("Page<>" does not parse; a generic envelope
// then gets "unknown" for each parameter).
//
// `alias_cycle` is the cycle (TsNames::cycle_of) of the type alias whose
// right-hand side the text is written into, or kNoCycle elsewhere.  A map
// without properties is written Record<string, V>, except inside such an
// alias when V mentions a schema of its cycle: TypeScript resolves an
// alias through Record's type argument at once and refuses the alias as
// circular, so that map is written { [key: string]: V }, which it resolves
// lazily.
TsType render_ts_type_ref(const TypeRef& ref, const TsNames& names,
                          std::size_t alias_cycle = TsNames::kNoCycle);
// The text of render_ts_type_ref appended to `out`, its imports merged into
// `imports` as ts_imports_merge does (a named reference, the usual case,
// builds no intermediate type).
void append_ts_type_ref(std::string& out, TsImports& imports, const TypeRef& ref,
                        const TsNames& names, std::size_t alias_cycle = TsNames::kNoCycle);
TsType render_ts_inline_type(const TypeKind& kind, const TsNames& names,
                             std::size_t alias_cycle = TsNames::kNoCycle);

// The type of what the zod schemas accept for a value of the type, as
// append_ts_type_ref writes it except for the named schemas whose zod input
// type leaves out members that their model type holds by default
// (TsNames::zod_input_omits_defaults): each such schema is written
// z.input<typeof {Name}Schema>, which covers the inferred schemas it nests,
// with its constant in `imports.schemas` and `imports.uses_zod_input` set.
// Without zod, or for a type that reaches no such schema, the text is
// append_ts_type_ref's.
void append_ts_input_type_ref(std::string& out, TsImports& imports, const TypeRef& ref,
                              const TsNames& names);

// The value type of an object's index signature: present only when its
// additional properties have a schema; it also admits every property's type
// (and undefined for an optional one), as an index signature must.
std::optional<TsType> render_ts_index_signature(const kind::Object& object, const TsNames& names,
                                                std::size_t alias_cycle = TsNames::kNoCycle);

// The literal type of one enum value: a string literal, else compact JSON.
std::string render_ts_literal(const JsonValue& value);

// A double-quoted string literal (the language's one escaping routine).
std::string ts_string_literal(std::string_view text);

// A property name as written in an interface, object type or object
// literal: bare when it is an ASCII identifier, else a string literal.
// Reserved words stay bare ("default", "class").
std::string ts_property_key(std::string_view name);

// A member of an intersection: in parentheses when it is a union at its top
// level, since "A | B & C" reads as A | (B & C); otherwise unchanged.
std::string ts_intersection_member(std::string text);

// "<A, B>" after a declared type name, or "" without type parameters.
std::string render_ts_type_params(const std::vector<std::string>& names);

}  // namespace quillmere::ts
