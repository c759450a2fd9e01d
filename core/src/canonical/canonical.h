#pragma once
// The canonical JSON text of a parsed document, whose SHA-256 is the
// document's source hash.
#include <string>

#include "quillmere/core/document.h"
#include "quillmere/core/json_value.h"
#include "quillmere/core/model.h"

namespace quillmere {

// The JSON value of a node for the canonical text: entries whose key (looked
// at through tags) is not a string are dropped, tagged values and non-finite
// floats become null, object keys are sorted by bytes (the last of equal
// keys wins).
[[nodiscard]] JsonValue to_canonical_json_value(const DocumentValue& node);

// The compact canonical JSON text of the document; byte-identical to
// json_compact(to_canonical_json_value(document)), written without the
// intermediate tree.
[[nodiscard]] std::string canonical_json(const DocumentValue& document);

// sha256_digest(canonical_json(document)).
[[nodiscard]] Sha256Digest source_hash(const DocumentValue& document);

}  // namespace quillmere
