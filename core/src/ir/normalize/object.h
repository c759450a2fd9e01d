#pragma once
// Object schemas (properties and additionalProperties) and the
// discriminator of a `oneOf` schema.
#include <optional>
#include <string>
#include <vector>

#include "ir/normalize/context.h"
#include "quillmere/core/document.h"
#include "quillmere/core/error.h"
#include "quillmere/core/model.h"

namespace quillmere {

// The object kind of a schema mapping whose `type` is "object".
[[nodiscard]] Result<TypeKind> lower_object(const DocumentValue& mapping, const NamingPath& path,
                                            const std::string& location,
                                            const LowerContext& context);

// The `discriminator` of a `oneOf` schema, when it is a mapping.  With the
// component names, a mapping entry naming a component (by pointer or bare
// key) names the schema that component became; with the lowered variants
// too, each named variant of a component that no entry names and whose key
// differs from its schema name is entered under its key.
[[nodiscard]] Result<std::optional<Discriminator>> lower_discriminator(
    const DocumentValue& mapping, const std::string& location,
    const ComponentNames* names = nullptr, const std::vector<TypeRef>* variants = nullptr);

}  // namespace quillmere
