#pragma once
// `components.schemas` lowered into named schemas and instantiations, and
// the lifting of inline objects with properties into schemas of their own
// (also used by the document reader for the operations' inline schemas).
#include <set>
#include <string>
#include <vector>

#include "ir/normalize/context.h"
#include "ir/operation/unique_names.h"
#include "quillmere/core/document.h"
#include "quillmere/core/error.h"
#include "quillmere/core/model.h"

namespace quillmere {

using TakenNames = UniqueNames;

struct ComponentSchemas {
  OrderedMap<Schema> schemas;          // key == schema id
  OrderedMap<TypeRef> instantiations;  // component key as written -> instance reference
  // The completed context the components were lowered under (index with the
  // instantiations, envelope names; no type parameters, no enclosing
  // component).  The document reader may lower the operations under it
  // instead of building the same context a second time.
  LowerContext context;
};

[[nodiscard]] Result<ComponentSchemas> lower_component_schemas(const DocumentValue& document);

// Replaces an inline object with properties by a named reference to a
// lifted schema (or lifts from inside the reference); never fails.
void lift_type_ref(TypeRef& ref, TakenNames& taken, std::vector<Schema>& lifted);
// lift_type_ref on every type reference held by the kind.
void lift_inline_objects(TypeKind& kind, TakenNames& taken, std::vector<Schema>& lifted);
// The first free name of base, base2, ..., claimed in `taken`, with a schema of that name
// and kind appended to `lifted`.  Returns the name.
std::string lift_schema(const std::string& base, TypeKind kind, TakenNames& taken,
                        std::vector<Schema>& lifted);

// Adds the name of every type parameter used in the kind (named references
// are not followed; instance arguments are visited).
void collect_type_params(const TypeKind& kind, std::set<std::string, std::less<>>& used);
void collect_type_params(const TypeRef& ref, std::set<std::string, std::less<>>& used);

}  // namespace quillmere
