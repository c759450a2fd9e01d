#pragma once
// Object schemas (properties and additionalProperties) and the
// discriminator of a `oneOf` schema.
#include <optional>
#include <string>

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
// component names, a mapping pointer to a key whose schema name an earlier
// key took names the schema that key was given.
[[nodiscard]] Result<std::optional<Discriminator>> lower_discriminator(
    const DocumentValue& mapping, const std::string& location,
    const ComponentNames* names = nullptr);

}  // namespace quillmere
