#pragma once
// Resolution of scalar texts by the YAML 1.2 core schema.
#include <optional>
#include <string_view>

#include "quillmere/core/document.h"

namespace quillmere::yaml {

// A plain scalar's value: null, boolean, integer, float, or else the string.
DocumentValue resolve_plain(std::string_view text);

// The value for an explicit core tag, or nullopt when the text cannot be
// read as that kind.
std::optional<DocumentValue> resolve_null(std::string_view text);
std::optional<DocumentValue> resolve_bool(std::string_view text);
std::optional<DocumentValue> resolve_int(std::string_view text);
// Integers are accepted too and read as floats.
std::optional<DocumentValue> resolve_float(std::string_view text);

}  // namespace quillmere::yaml
