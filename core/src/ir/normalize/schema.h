#pragma once
// Lowering of one schema position into a Schema, a TypeRef or a TypeKind:
// `type` and its unions, `const`, `enum`, formats, constraints, and document
// values as JSON literals.  Objects and discriminators are in object.h.
#include <optional>
#include <string_view>
#include <string>
#include <unordered_set>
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

std::vector<EnumVariant> enum_variants_from_values(const DocumentValue::Sequence& values);

// A document value as a JSON literal, taken as written (tagged values give
// null; non-finite floats nested in a sequence or mapping give null).
JsonValue literal_value(const DocumentValue& value);

// Whether the value, as written, is a float that is infinite or NaN (YAML
// `.inf`, `.nan`, or a JSON number too large for a double).  JSON has no
// such number, so an `enum` member, a `const` or a `default` written so is
// left out rather than read as the value null.
bool is_non_finite_number(const DocumentValue& value);

std::optional<IntegerFormat> integer_format(const DocumentValue& schema);
std::optional<NumberFormat> number_format(const DocumentValue& schema);
std::optional<StringFormat> string_format(const DocumentValue& schema);
NumericConstraints numeric_constraints(const DocumentValue& schema);
StringConstraints string_constraints(const DocumentValue& schema);
ArrayConstraints array_constraints(const DocumentValue& schema);

// The recursion behind the entry points above.  Schemas nest as deep as the
// document does and every level costs a few frames, so the recursive steps
// keep their frames small: they fill an output slot that already lives in
// the result, keep one error for the whole walk, and leave anything that
// needs large temporaries to helpers that return before the walk goes
// deeper.
class SchemaLowerer {
 public:
  SchemaLowerer(const LowerContext& context, const NamingPath& path);

  // Each fills `out` and returns true, or records the first error and
  // returns false.
  bool type_ref(const DocumentValue& value, const std::string& location, TypeRef& out);
  bool named_schema(const DocumentValue& value, const std::string& location, Schema& out);
  // `type_override` stands for the `type` entry of the mapping: the one
  // other name of a `type` union, lowered without copying the mapping.
  bool kind(const DocumentValue& value, const DocumentValue* type_override,
            const std::string& location, TypeKind& out);
  bool object(const DocumentValue& mapping, const std::string& location, TypeKind& out);
  bool type_union(const DocumentValue& mapping, const DocumentValue::Sequence& members,
                  const std::string& location, TypeKind& out);

  // The error recorded by a step that returned false.
  CoreError take_error();

 private:
  bool members(const DocumentValue::Sequence& members, const std::string& location,
               std::vector<TypeRef>& out);
  bool waive_member_error();
  bool sibling_object_part(const DocumentValue& mapping, const std::string& location,
                           std::vector<TypeRef>& parts);
  bool array(const DocumentValue& mapping, const std::string& location, TypeKind& out);
  bool property(const DocumentValue& value, const std::string& name,
                const std::string& object_location, Property& out);
  bool dynamic_ref(std::string_view name, const std::string& location, TypeKind& out);
  bool dynamic_ref_inline(std::string_view name, const std::string& location, TypeRef& out);
  bool reference(const DocumentValue& ref, const std::string& location, TypeRef& out);
  bool const_kind(const DocumentValue& mapping, const DocumentValue* type_override,
                  const DocumentValue& constant, const std::string& location, TypeKind& out);
  bool enum_kind(const DocumentValue& mapping, const DocumentValue* type_override,
                 const DocumentValue::Sequence& values, const std::string& location,
                 TypeKind& out);
  bool scalar_kind(const DocumentValue& mapping, const std::string& name,
                   const std::string& location, TypeKind& out);
  bool discriminator(const DocumentValue& mapping, const std::string& location, kind::OneOf& out);
  bool fail(const std::string& location, std::string message);
  bool fail_union(const DocumentValue::Sequence& members, const std::string& location);
  void push_segment(std::string_view segment);
  void push_index_segment(std::string_view prefix, std::size_t index);
  void pop_segment();
  // Charges the name about to be given to a schema against the context's
  // budget; false, with the error recorded, past it.
  bool charge_name(const std::string& location);

  const LowerContext& context_;
  // The context's type parameters as a set: an envelope may declare any
  // number of them, and every `$dynamicRef` use looks one up.
  std::unordered_set<std::string_view> type_params_;
  // pascal_join of the naming path, kept up to date as segments are pushed
  // and popped, so that naming an inline schema costs one copy rather than
  // a case conversion of every segment above it.
  std::string id_;
  std::vector<std::size_t> id_lengths_;  // id_'s length before each pushed segment
  std::optional<CoreError> error_;
};

}  // namespace quillmere
