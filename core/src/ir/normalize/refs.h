#pragma once
// `$ref` and `$id` resolution against the internal base URI, the reference
// index built from `components.schemas`, and the message for a `$ref` that
// names nothing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ir/normalize/context.h"
#include "quillmere/core/document.h"
#include "quillmere/core/error.h"
#include "quillmere/core/model.h"

namespace quillmere {

// The absolute URI a reference denotes against `base` (a reduced RFC 3986
// resolution: see refs.cpp for where it departs).  Never fails.
std::string resolve_uri_reference(std::string_view base, std::string_view reference);

// Copies key and id and resolves id against kInternalBaseUri.
ComponentId resolve_component_id(std::string_view key, std::string_view id);

// "#/components/schemas/" + key, and the same after kInternalBaseUri.
std::string component_pointer(std::string_view key);
std::string component_pointer_uri(std::string_view key);

// `components.schemas` of the document when both are mappings (tags looked
// through), else null.
const DocumentValue::Mapping* component_schemas_of(const DocumentValue& document);

// The string keys of `components.schemas`, in document order.
std::vector<std::string_view> component_keys(const DocumentValue& document);

// A context whose index maps each component's pointer URI, and its resolved
// `$id` when it has a string one, to a named reference to the component's
// schema name (see ComponentNames).
// Fails on two components whose `$id`s resolve to the same text.
[[nodiscard]] Result<LowerContext> build_ref_index(const DocumentValue& document);

// The fragment of a URI read as a JSON pointer: percent-decoded, then each
// "~1" turned into "/" and then each "~0" into "~" (in that order, so "~01"
// is "~1").  A "%" not followed by two hex digits stays as it is.
std::string decode_pointer_fragment(std::string_view fragment);

// The stored reference for a resolved URI, or null (borrowed from the index).
// A URI not found as written is looked up again with its fragment read as a
// JSON pointer (percent escapes, then "~1" and "~0", decoded).
const TypeRef* ref_index_get(const RefIndex& index, std::string_view uri);

// Whether the name is the schema name of a generic envelope.
bool is_envelope_name(const EnvelopeNames& names, std::string_view name);

// Resolves `reference` against the enclosing component's `$id` (the internal
// base URI without one) and returns a copy of the indexed reference, or an
// InvalidSpec error at `pointer`.
[[nodiscard]] Result<TypeRef> resolve_ref_to_component(std::string_view pointer,
                                                       const std::optional<ComponentId>& enclosing,
                                                       std::string_view reference,
                                                       const RefIndex& index);

// The message for a reference that is not in the index; callers wrap it in
// an InvalidSpec error at their own location.
std::string ref_not_found_error(std::string_view reference,
                                const std::optional<ComponentId>& enclosing);

}  // namespace quillmere
