#include "quillmere/core/load.h"

#include "canonical/canonical.h"
#include "ir/normalize/document.h"
#include "ir/operation/name_rules.h"
#include "quillmere/core/sha256.h"
#include "upconvert/upconvert.h"

namespace quillmere {

Result<LoadedModel> load_model(DocumentValue document) {
  const OpenApiVersion version = QM_TRY(detect_openapi_version(document));
  const DocumentValue upconverted = upconvert(std::move(document), version);
  // The canonical text is made once: its digest is both the model's source
  // hash and, as hex, the spec hash of the manifest.
  const Sha256Digest digest = source_hash(upconverted);
  LoadedModel loaded{QM_TRY(read_document(upconverted, digest)), to_hex(digest)};
  return loaded;
}

Result<LoadedModel> load_named_model(DocumentValue document,
                                     const std::vector<OperationNameRule>& rules) {
  LoadedModel loaded = QM_TRY(load_model(std::move(document)));
  QM_TRY_VOID(rename_synthesized_schemas(loaded.model, rules));
  return loaded;
}

}  // namespace quillmere
