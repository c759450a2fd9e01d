#pragma once
// Lowering of an upconverted OpenAPI document into the ApiModel.
#include "quillmere/core/document.h"
#include "quillmere/core/error.h"
#include "quillmere/core/model.h"

namespace quillmere {

// Reads the (upconverted) document into the model; `source_hash` becomes
// the model's source_hash.  Stops at the first problem.
[[nodiscard]] Result<ApiModel> read_document(const DocumentValue& document,
                                             const Sha256Digest& source_hash);

// read_document with the SHA-256 of the document's canonical JSON as its
// source hash.
[[nodiscard]] Result<ApiModel> build_api_model(const DocumentValue& document);

}  // namespace quillmere
