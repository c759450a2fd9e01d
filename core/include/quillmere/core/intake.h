#pragma once
// Spec intake: the OpenAPI version of a parsed document, the rewrite of a
// 3.0 document into 3.1 form, and the canonical JSON text whose SHA-256 is
// the document's source hash.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "quillmere/core/document.h"
#include "quillmere/core/error.h"
#include "quillmere/core/model.h"

namespace quillmere {

enum class OpenApiVersion { V3_0, V3_1 };

// The OpenAPI line named by the first four bytes of the root's `openapi`
// string ("3.0." or "3.1.", looked at through tags); anything else is
// UnsupportedVersion.
[[nodiscard]] Result<OpenApiVersion> detect_openapi_version(const DocumentValue& document);

// The document in 3.1 form: untouched for 3.1; for 3.0 `nullable`, the
// boolean exclusive bounds and a schema's single `example` are rewritten in
// every mapping (tagged nodes are not entered) and `openapi` becomes
// "3.1.0".  Cannot fail.
[[nodiscard]] DocumentValue upconvert(DocumentValue document, OpenApiVersion version);

// The three rewrite passes, each over a node and everything below it.
void upconvert_nullable(DocumentValue& node);
void upconvert_exclusive_bounds(DocumentValue& node);
void upconvert_example(DocumentValue& node);
// Rewrites one boolean bound of a mapping (flag `exclusiveMinimum`, base
// `minimum`, for example) into the numeric form.
void upconvert_exclusive_bound(DocumentValue::Mapping& mapping, std::string_view flag_key,
                               std::string_view base_key);
// Whether some element, looked at through tags, is the string "null".
bool type_list_has_null(const DocumentValue::Sequence& elements);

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
