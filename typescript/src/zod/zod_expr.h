#pragma once
// Zod schema expressions of the model's types, with the schema constants
// they refer to, and the schema modules and index built from them.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/core/generated_file.h"
#include "quillmere/core/model.h"
#include "types/ts_names.h"

namespace quillmere::ts {

struct ZodExpr {
  std::string text;
  // Schema constant -> schemas/{stem}.ts, byte order of the constant.
  std::map<std::string, std::string> imports;
};

// A named reference is z.lazy(() => {Name}Schema) wherever it stands; an
// instance calls its envelope's factory.
ZodExpr render_zod_ref(const TypeRef& ref, const TsNames& names);
// A string pattern becomes .regex(/.../) only when JavaScript reads it as
// written (is_portable_regex) and TypeScript's checker of regex literals
// accepts it; other patterns are not checked.  A oneOf with a discriminator
// validates by its tag (zod/unions.h).
ZodExpr render_zod_schema(const TypeKind& kind, const TsNames& names);

// A named schema's oneOf: as render_zod_schema writes it, except that
// z.discriminatedUnion is written only when `discriminated` (a schema on a
// cycle or annotated takes the tagged form or a plain union instead).
ZodExpr render_zod_one_of(const kind::OneOf& one_of, const TsNames& names, bool discriminated);

// One argument of a generic instance: the bare constant of a named schema
// (wrapped in z.lazy when the schema is recursive, since its constant may
// not be initialised yet), else the argument's expression.
std::string zod_schema_ref(const TypeRef& ref, std::map<std::string, std::string>& imports,
                           const TsNames& names);

// An integer bound is written with the document's digits; an infinite one
// is left out.
void render_zod_number_bounds(std::string& text, const NumericConstraints& constraints);
// No decimal point for an integral value (the shortest digits that read
// back as the value, beyond 64 bits), else the shortest positional decimal;
// never an exponent.
std::string render_zod_number(double value);
// A JSON value inside z.literal(...) and .default(...); integers with their
// exact digits.
std::string render_zod_value(const JsonValue& value);
// A zod schema admitting exactly one enum value each, in order: z.literal of
// a scalar, a strict object or tuple of such schemas for an object or array.
std::vector<std::string> zod_literal(const std::vector<EnumVariant>& variants);

// The schemas whose modules annotate their constant with the declared type
// and whose model types are declared rather than inferred: the recursive
// schemas, additional-properties references included, and those whose
// inferred type would be too long for TypeScript (TsNames::annotated).
const std::set<std::string>& zod_recursion_set(const TsNames& names);

// "schemas/{stem}.ts" (relative to src/): the constant {Name}Schema, a
// generic factory for an envelope, annotated with the declared type when
// the schema is in `recursive`.
GeneratedFile render_zod_schema_module(std::string_view name, const Schema& schema,
                                       const std::set<std::string>& recursive,
                                       const TsNames& names);
// The same for the model's schema at `index`, `recursive` being
// names.annotated() (zod_recursion_set).
GeneratedFile render_zod_schema_module(std::size_t index, const TsNames& names);

// "schemas/index.ts": one constant re-export per schema, sorted by type name.
std::string render_schemas_index(const ApiModel& model, const TsNames& names);

}  // namespace quillmere::ts
