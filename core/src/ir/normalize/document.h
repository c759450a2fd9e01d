#pragma once
// The document reader, the lowering step of model loading: info, servers,
// component schemas, operations (with their inline objects lifted into
// named schemas) and security schemes.
#include "quillmere/core/document.h"
#include "quillmere/core/error.h"
#include "quillmere/core/model.h"

namespace quillmere {

// Lowers the (upconverted) document into the model; `source_hash` becomes
// the model's source_hash.  Stops at the first problem.
[[nodiscard]] Result<ApiModel> read_document(const DocumentValue& document,
                                             const Sha256Digest& source_hash);

// The next element of a `servers` sequence that makes a Server (a mapping
// with a string `url`), advancing `cursor` past it; nothing at the end.
std::optional<Server> next_server(DocumentValue::Sequence::const_iterator& cursor,
                                  DocumentValue::Sequence::const_iterator end);

// Lifts the inline objects of every operation into named schemas appended
// to `schemas`, operation by operation, breadth first; each lifted schema
// records the id of its operation in `synthesized_from`.
void lift_operation_schemas(std::vector<Operation>& operations, OrderedMap<Schema>& schemas);

}  // namespace quillmere
