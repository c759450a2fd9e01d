#pragma once
// The schemas that refer to themselves, directly or through other schemas.
#include <set>
#include <string>

#include "quillmere/core/model.h"

namespace quillmere {

// Names (keys of `model.schemas`, byte order) of the schemas from which a
// chain of references leads back to the schema itself.  References are named
// references, an instance's target and arguments, and what inline schemas
// refer to; not additional-properties schemas nor discriminator mappings.
// Names not in `model.schemas` are ignored.
std::set<std::string> recursive_schemas(const ApiModel& model);

}  // namespace quillmere
