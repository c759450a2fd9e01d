#pragma once
// From a parsed spec document to the ApiModel and the spec hash that the
// manifest records: version check, upconversion, canonical hash, lowering,
// and for generation the renaming of schemas lifted from operations.  The
// one entry every caller uses to turn a document into a model.
#include <string>
#include <vector>

#include "quillmere/core/document.h"
#include "quillmere/core/error.h"
#include "quillmere/core/model.h"
#include "quillmere/core/naming.h"

namespace quillmere {

struct LoadedModel {
  ApiModel model;
  // SHA-256 of the canonical JSON of the upconverted document, as 64
  // lower-case hex digits; always the hex text of model.source_hash.
  std::string spec_sha256;
};

// For check and print-ir: the model as lowered, lifted schemas unrenamed.
[[nodiscard]] Result<LoadedModel> load_model(DocumentValue document);

// For generation: load_model, then the lifted schemas renamed after their
// operations' rule-derived names (only rules that name no language apply).
[[nodiscard]] Result<LoadedModel> load_named_model(DocumentValue document,
                                                   const std::vector<OperationNameRule>& rules);

}  // namespace quillmere
