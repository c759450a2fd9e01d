#pragma once
// Walkers over the type references of the model: the handles an operation
// holds, and the rewriting of schema names across the whole model.
#include <map>
#include <string>
#include <vector>

#include "quillmere/core/model.h"

namespace quillmere {

// Every TypeRef the operation holds directly, in a fixed order: path, query
// and header parameters; the request body; then the success response, each
// other 2xx response, each error response and the default response, each as
// its schema (when present) followed by its headers' schemas.  The handles
// stay valid while the operation is not resized or moved.
std::vector<TypeRef*> operation_type_refs(Operation& op);

// Applies old -> new schema names to the whole model: schema ids (and keys),
// named references, instance targets, discriminator mapping values, the
// values of `instantiations` and every operation's type references.  An
// empty map changes nothing.
void rename_schemas(ApiModel& model, const std::map<std::string, std::string>& renames);

// Rebuilds the map so that each schema is keyed by its own id, keeping order.
void rekey_schema_map(OrderedMap<Schema>& schemas);

}  // namespace quillmere
