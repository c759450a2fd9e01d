#pragma once
// Lowering of one schema position into a Schema, a TypeRef or a TypeKind:
// `type` and its unions, `const`, `enum`, formats, constraints, and document
// values as JSON literals.  Objects and discriminators are in object.h.
#include <optional>
#include <string>
#include <vector>

#include "ir/normalize/context.h"
#include "quillmere/core/document.h"
#include "quillmere/core/error.h"
#include "quillmere/core/model.h"

namespace quillmere {

// A Schema with id pascal_join(path), the value's description and
// deprecation, and its lowered kind.
[[nodiscard]] Result<Schema> lower_named_schema(const DocumentValue& value, const NamingPath& path,
                                                const std::string& location,
                                                const LowerContext& context);

// A `$dynamicRef` use, a resolved `$ref` (a copy of the indexed reference),
// or an inline schema.
[[nodiscard]] Result<TypeRef> lower_type_ref(const DocumentValue& value, const NamingPath& path,
                                             const std::string& location,
                                             const LowerContext& context);

[[nodiscard]] Result<TypeKind> lower_kind(const DocumentValue& value, const NamingPath& path,
                                          const std::string& location,
                                          const LowerContext& context);

// A `type` sequence: null, or nullable of the one other name.  `mapping` is
// the schema holding the sequence.
[[nodiscard]] Result<TypeKind> lower_type_union(const DocumentValue& mapping,
                                                const DocumentValue::Sequence& members,
                                                const NamingPath& path,
                                                const std::string& location,
                                                const LowerContext& context);

// The base kind of a `const` schema and of an `enum` schema.
[[nodiscard]] Result<TypeKind> const_base(const DocumentValue& mapping,
                                          const DocumentValue& constant,
                                          const std::string& location);
[[nodiscard]] Result<TypeKind> enum_base(const DocumentValue& mapping,
                                         const std::string& location);

// The same three with a path that is extended in place while lowering and
// restored before returning, so that no step down copies the path.
[[nodiscard]] Result<TypeRef> lower_type_ref_in_place(const DocumentValue& value, NamingPath& path,
                                                      const std::string& location,
                                                      const LowerContext& context);
[[nodiscard]] Result<TypeKind> lower_kind_in_place(const DocumentValue& value, NamingPath& path,
                                                   const std::string& location,
                                                   const LowerContext& context);

std::vector<EnumVariant> enum_variants_from_values(const DocumentValue::Sequence& values);

// A document value as a JSON literal, taken as written (tagged values give
// null; non-finite floats give null).
JsonValue literal_value(const DocumentValue& value);

std::optional<IntegerFormat> integer_format(const DocumentValue& schema);
std::optional<NumberFormat> number_format(const DocumentValue& schema);
std::optional<StringFormat> string_format(const DocumentValue& schema);
NumericConstraints numeric_constraints(const DocumentValue& schema);
StringConstraints string_constraints(const DocumentValue& schema);
ArrayConstraints array_constraints(const DocumentValue& schema);

}  // namespace quillmere
