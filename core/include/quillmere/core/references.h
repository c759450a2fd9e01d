#pragma once
// The schema names a type mentions: the edges of the reference graphs built
// over a model's schemas (recursion, example sharing, import order).
#include <string_view>
#include <vector>

#include "quillmere/core/model.h"

namespace quillmere {

struct ReferenceRules {
  // Whether an object's additional-properties schema is followed.
  bool additional_properties = false;
  // Whether a property that is not required is followed; when not, such a
  // property still counts when it is a named reference itself.
  bool optional_properties = true;
};

// Appends every schema name the type mentions (named references, instance
// targets and their arguments) through inline schemas: array and tuple
// items, properties, variants, parts, alias targets, nullable and enum
// bases.  Discriminator mappings are not consulted.  Names may repeat; the
// walk keeps its own stack, so nesting depth cannot exhaust the call stack.
void collect_references(const TypeKind& kind, const ReferenceRules& rules,
                        std::vector<std::string_view>& out);
void collect_references(const TypeRef& ref, const ReferenceRules& rules,
                        std::vector<std::string_view>& out);

}  // namespace quillmere
