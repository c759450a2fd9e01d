#pragma once
// The OpenAPI version of a parsed document and the rewrite of a 3.0
// document into 3.1 form: the first two steps of model loading.
#include <string_view>

#include "quillmere/core/document.h"
#include "quillmere/core/error.h"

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

}  // namespace quillmere
