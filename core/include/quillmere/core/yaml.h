#pragma once
// The YAML reader: one YAML 1.2 text (JSON included) to a document tree.
#include <string>
#include <string_view>

#include "quillmere/core/document.h"
#include "quillmere/core/result.h"

namespace quillmere {

// Parses `text` as a single YAML document.  Plain scalars resolve by the
// YAML 1.2 core schema, anchors and aliases are expanded into copies, and a
// "<<" key stays an ordinary key.  Empty input is a null root.  Every
// failure (syntax, invalid UTF-8, duplicate keys, undefined or still-open
// aliases, nesting deeper than 1000 levels, alias expansion beyond the node
// budget, a second document) is a message ending in "at line L column C".
[[nodiscard]] Expected<DocumentValue, std::string> parse_document(std::string_view text);

}  // namespace quillmere
